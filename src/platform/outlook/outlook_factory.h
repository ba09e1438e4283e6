#pragma once
// Creation of the Outlook automation objects by their program identifiers. Outlook is "installed" when a
// store folder is configured (HARVELO_OUTLOOK_STORE); without one, nothing is registered, as on a machine
// without Outlook.
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/outlook/outlook_objects.h"

namespace harvelo::outlook {

// Environment variable naming the folder of the Outlook store (docs/groupware-stores.md).
inline constexpr const char* kOutlookStoreVariable = "HARVELO_OUTLOOK_STORE";
inline constexpr std::string_view kApplicationId = "Outlook.Application";
inline constexpr std::string_view kSafeContactItemId = "vxredemption.SafeContactItem";

// The store folder from HARVELO_OUTLOOK_STORE, or nothing when it is unset or empty.
std::optional<std::filesystem::path> configuredOutlookStore();

// Whether an automation class of that program identifier (compared without regard to case) is
// registered: "Outlook.Application" and "vxredemption.SafeContactItem" when a store is given.
bool isRegistered(std::string_view programId, const std::optional<std::filesystem::path>& store);

// Creates "Outlook.Application" over the store folder; the store is read when the namespace logs on.
// Throws automation::AutomationError for another identifier or when no store is given.
std::shared_ptr<Application> createApplication(std::string_view programId,
                                               const std::optional<std::filesystem::path>& store);

// Creates "vxredemption.SafeContactItem". Throws for another identifier or when no store is given.
std::shared_ptr<SafeContactItem> createSafeContactItem(std::string_view programId,
                                                       const std::optional<std::filesystem::path>& store);

}  // namespace harvelo::outlook
