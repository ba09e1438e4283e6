#pragma once
// An LDAP job on a real directory: a job file with an LDAP source (the test directory's subtree, read by the
// reader whose searches the server limits, so every run depends on paging) and a destination, started as the
// program starts it, with the real opening and the LDAP source wired in, and a scripted person who answers Yes.
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harvelo/engine/job.h"
#include "harvelo/opening/opening.h"
#include "harvelo/run/job_run.h"
#include "ldap_test_directory.h"
#include "opening_fixture.h"
#include "scripted_ui.h"
#include "temp_dir.h"

namespace harvelo::test {

// A scripted person who can be told to do something when a status text appears (the LDAP run shows each
// letter block in panel 1).
class WatchingUi : public ScriptedUi {
 public:
  std::function<void(int panel, const std::string& text)> onStatus;
  void SetStatusPanel(int panel, const std::string& text) override {
    ScriptedUi::SetStatusPanel(panel, text);
    if (onStatus) onStatus(panel, text);
  }
};

// [Defaults] ldap=1 and [QuelleLdap] with the directory's ADsPath, the default filter and the reader's login.
JobText& LdapSource(JobText& job, const LdapTestDirectory& directory);

class LdapJob {
 public:
  explicit LdapJob(const std::string& jobText);

  engine::Job& job() { return *job_; }
  WatchingUi& ui() { return ui_; }
  const std::filesystem::path& folder() const { return dir_.path(); }

  // The opening as the timer runs it.
  void Open();
  // The run (the person answers Yes to the start question).
  void Run();
  // Log-file lines written since the last Open() or Run(), without their time: "(<category>): <text>".
  std::vector<std::string> lines() const;
  bool logged(const std::string& line) const;
  std::string allLines() const;

 private:
  TempDir dir_;
  WatchingUi ui_;
  std::ostringstream errors_;
  std::unique_ptr<engine::Job> job_;
  std::uintmax_t logStart_ = 0;
};

}  // namespace harvelo::test
