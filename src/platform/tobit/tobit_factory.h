#pragma once
// Creation of the Tobit David automation object by its program identifier. Tobit David is "installed"
// when a store folder is configured (HARVELO_TOBIT_STORE); without one, creating the object fails, as on a
// machine without Tobit David.
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/tobit/tobit_objects.h"

namespace harvelo::tobit {

// Environment variable naming the folder of the Tobit store (docs/groupware-stores.md).
inline constexpr const char* kTobitStoreVariable = "HARVELO_TOBIT_STORE";
inline constexpr std::string_view kApiId = "DVOBJAPILib.DvISEAPI";

// The store folder from HARVELO_TOBIT_STORE, or nothing when it is unset or empty.
std::optional<std::filesystem::path> configuredTobitStore();

// Creates "DVOBJAPILib.DvISEAPI" (compared without regard to case) over the store folder; the store is
// read at the logon. Throws automation::AutomationError for another identifier or when no store is given.
std::shared_ptr<Api> createApi(std::string_view programId, const std::optional<std::filesystem::path>& store);

}  // namespace harvelo::tobit
