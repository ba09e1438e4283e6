#pragma once
// Creation of the Notes session by its automation program identifier.
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/notes/notes_objects.h"

namespace harvelo::notes {

// Environment variable naming the folder of the Notes store (docs/notes-store.md).
inline constexpr const char* kNotesStoreVariable = "HARVELO_NOTES_STORE";

// The store folder from HARVELO_NOTES_STORE, or nothing when it is unset or empty.
std::optional<std::filesystem::path> configuredNotesStore();

// Creates the object registered under programId ("Lotus.NotesSession", compared without regard to case)
// over the given store folder. Throws NotesError for any other identifier and when no store is given,
// which is how a machine without Notes answers.
std::shared_ptr<NotesSession> createNotesSession(std::string_view programId,
                                                 const std::optional<std::filesystem::path>& store);

// The same with the store from configuredNotesStore().
std::shared_ptr<NotesSession> createNotesSession(std::string_view programId);

}  // namespace harvelo::notes
