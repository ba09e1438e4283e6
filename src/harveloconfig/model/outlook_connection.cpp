/*
 * Connects the editor to Outlook in a fixed order: a probe of the namespace it holds, the
 * registration check, the bitness, starting the application, the security manager on 64-bit
 * Outlook, the MAPI namespace and the logon. A failure to find the registration, to start Outlook
 * or to log on ends Connect with false after a message. A failed bitness read or security
 * connection does not end it.
 */
#include "harveloconfig/model/outlook_connection.h"

#include <exception>

#include "platform/outlook/outlook_factory.h"
#include "platform/outlook/outlook_registry.h"

namespace harvelo::editor {
namespace {

constexpr int kContactsFolder = 4;  // the folder type the probe reads

}  // namespace

OutlookSetting OutlookSetting::FromEnvironment() {
  return {outlook::configuredOutlookStore(), RegistryStore(RegistryRoot::LocalMachine),
          RegistryStore(RegistryRoot::CurrentUser)};
}

OutlookConnection::OutlookConnection(EditorSettings& settings, EditorDialogs& dialogs, OutlookSetting setting,
                                     std::function<void()> processMessages)
    : settings_(settings),
      dialogs_(dialogs),
      setting_(std::move(setting)),
      processMessages_(std::move(processMessages)) {}

bool OutlookConnection::probe() const {
  // Without a namespace from an earlier Connect there is nothing to reuse. Any exception while
  // reading the folder's items means the held namespace no longer works, so Connect builds a new
  // one.
  if (!namespace_) return false;
  try {
    namespace_->getDefaultFolder(kContactsFolder)->items();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool OutlookConnection::Connect() {
  if (probe()) return true;
  if (!outlook::isRegistered(outlook::kApplicationId, setting_.store)) {
    dialogs_.ShowMessage(std::string(kOutlookNotInstalled) + " (no Outlook store is configured: set " +
                         outlook::kOutlookStoreVariable + " to the store folder)");
    return false;
  }

  // Reset first, so a registry read that throws leaves false rather than an earlier connection's
  // result.
  outlook64_ = false;
  try {
    outlook64_ = outlook::IsOutlook64(setting_.machine);
  } catch (const std::exception&) {
    // A registry that cannot be read counts as a 32-bit Outlook.
  }

  if (processMessages_) processMessages_();
  try {
    application_ = outlook::createApplication(outlook::kApplicationId, setting_.store);
    if (outlook64_) {
      try {
        security_.connectTo(application_);
      } catch (const std::exception& e) {
        dialogs_.ShowError(e.what());
      }
    }
    namespace_ = application_->getNamespace("MAPI");
  } catch (const std::exception& e) {
    dialogs_.ShowError(std::string(kOutlookNotInstalled) + ": " + e.what());
    return false;
  }

  try {
    std::string profile = settings_.ReadString("OutlookShared", "Profile", "");
    if (profile.empty()) profile = outlook::GetDefaultOutlookProfile(setting_.user);
    namespace_->logon(profile, "", true, false);
  } catch (const std::exception& e) {
    dialogs_.ShowError(e.what());
    return false;
  }
  return true;
}

}  // namespace harvelo::editor
