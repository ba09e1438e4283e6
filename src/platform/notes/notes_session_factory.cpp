#include "platform/notes/notes_session_factory.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "common/text/ascii_case.h"
#include "platform/automation/store_files.h"
#include "platform/notes/json_notes_session.h"
#include "platform/notes/notes_error.h"

namespace harvelo::notes {

std::optional<std::filesystem::path> configuredNotesStore() {
  return automation::storeFromEnvironment(kNotesStoreVariable);
}

std::shared_ptr<NotesSession> createNotesSession(std::string_view programId,
                                                 const std::optional<std::filesystem::path>& store) {
  constexpr std::string_view kSessionId = "lotus.notessession";
  const bool isSession = text::equalsIgnoringAsciiCase(programId, kSessionId);
  if (!isSession) throw NotesError("no automation object is registered as \"" + std::string(programId) + "\"");
  if (!store) {
    throw NotesError(std::string(programId) + " cannot be created: no Notes store is configured (set " +
                     kNotesStoreVariable + " to the store folder)");
  }
  return std::make_shared<JsonNotesSession>(*store);
}

std::shared_ptr<NotesSession> createNotesSession(std::string_view programId) {
  return createNotesSession(programId, configuredNotesStore());
}

}  // namespace harvelo::notes
