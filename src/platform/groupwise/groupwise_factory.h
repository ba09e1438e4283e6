#pragma once
// Creation of the GroupWise automation object by its program identifier. GroupWise is "installed" when a
// store folder is configured (HARVELO_GROUPWISE_STORE); without one, creating the object fails, as on a
// machine without the GroupWise client.
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/groupwise/groupwise_objects.h"

namespace harvelo::groupwise {

// Environment variable naming the folder of the GroupWise store (docs/groupware-stores.md).
inline constexpr const char* kGroupwiseStoreVariable = "HARVELO_GROUPWISE_STORE";
inline constexpr std::string_view kSessionId = "NovellGroupWareSession";

// The store folder from HARVELO_GROUPWISE_STORE, or nothing when it is unset or empty.
std::optional<std::filesystem::path> configuredGroupwiseStore();

// Creates "NovellGroupWareSession" (compared without regard to case) over the store folder; the store is
// read at the login. Throws automation::AutomationError for another identifier or when no store is given.
std::shared_ptr<Session> createSession(std::string_view programId, const std::optional<std::filesystem::path>& store);

}  // namespace harvelo::groupwise
