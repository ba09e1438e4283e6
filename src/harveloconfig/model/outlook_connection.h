#pragma once
// The job editor's connection to Outlook (ConnectOutlook): the Outlook application and its MAPI namespace,
// made once, logged on to the profile of the editor's settings (else the user's default profile) and kept
// for the editor's lifetime. The next connection first probes the namespace it holds and reuses it.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "common/registry/registry_store.h"
#include "harveloconfig/model/editor_dialogs.h"
#include "harveloconfig/model/editor_settings.h"
#include "platform/outlook/outlook_objects.h"
#include "platform/outlook/security_manager.h"

namespace harvelo::editor {

// Where Outlook is looked for: its store (nothing: Outlook is not installed) and the registry roots read
// for the bitness and the default profile.
struct OutlookSetting {
  std::optional<std::filesystem::path> store;
  RegistryStore machine;
  RegistryStore user;

  // The store of HARVELO_OUTLOOK_STORE and the registry roots of this user.
  static OutlookSetting FromEnvironment();
};

// The start of the message when Outlook cannot be reached; the reason follows.
inline constexpr std::string_view kOutlookNotInstalled = "Outlook cannot be reached";

class OutlookConnection {
 public:
  OutlookConnection(EditorSettings& settings, EditorDialogs& dialogs, OutlookSetting setting,
                    std::function<void()> processMessages = {});

  // Makes sure Outlook runs and is logged on. False after saying why when Outlook is not installed (which
  // store variable is not set), cannot be started or the logon fails (why the store could not be read).
  bool Connect();

  // The running Outlook (FOutlookApp) and its namespace (FOutlookNamespace); empty before a connection.
  const std::shared_ptr<outlook::Application>& Application() const { return application_; }
  const std::shared_ptr<outlook::Namespace>& Namespace() const { return namespace_; }
  bool Outlook64() const { return outlook64_; }
  const outlook::SecurityManager& SecurityManager() const { return security_; }

 private:
  bool probe() const;

  EditorSettings& settings_;
  EditorDialogs& dialogs_;
  OutlookSetting setting_;
  std::function<void()> processMessages_;
  std::shared_ptr<outlook::Application> application_;
  std::shared_ptr<outlook::Namespace> namespace_;
  outlook::SecurityManager security_;
  bool outlook64_ = false;
};

}  // namespace harvelo::editor
