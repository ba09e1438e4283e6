#pragma once
// Jobs for the opening tests: a job started in a folder of its own (the engine tests' StartedJob) with the
// opening and the reload wired in, job-file sections for the test services, and a server that never
// answers.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "job_fixture.h"
#include "silent_server.h"
#include "harvelo/opening/live_components.h"  // the components tests look at
#include "harvelo/opening/opening.h"
#include "pg_test_database.h"

namespace harvelo::test {

// The Notes store of tests/fixtures/notes/store (names.nsf: view People with 3 documents, Companies with
// none), created without waiting after the initialisation.
opening::SourceOpeners FixtureOpeners();

// A job file's text built section by section (each section written once, keys in the order set; setting
// a key again replaces its value).
class JobText {
 public:
  JobText& set(const std::string& section, const std::string& key, const std::string& value);
  std::string text() const;
  operator std::string() const { return text(); }

 private:
  std::vector<std::pair<std::string, std::vector<std::string>>> sections_;
};

// A PostgreSQL destination on the test database (the password stored as plain text) with its table (left
// out when empty, so that the source's default applies) and index.
JobText& PostgresDestination(JobText& job, const PgTestDatabase& database, const std::string& table,
                             const std::string& index, const std::string& password = {});
// A Notes source on names.nsf with the given view.
JobText& NotesSource(JobText& job, const std::string& view = "People");

// PHONE.DBF (or `file`) with tags NAME and NAMEVOR (NAME+VORNAME) and three records.
void CreateDbaseSource(const std::filesystem::path& folder, const std::string& file = "PHONE.DBF");

// A started job whose opening and reload are the real ones; Start begins disabled, as on the window.
class OpeningJob {
 public:
  explicit OpeningJob(const std::string& jobText, opening::SourceOpeners openers = FixtureOpeners());
  engine::Job& job() { return started_->job(); }
  ScriptedUi& ui() { return started_->ui(); }
  StartedJob& started() { return *started_; }
  bool startEnabled() { return ui().IsEnabled(engine::Control::BitBtn2); }
  std::string caption1() { return ui().Text(engine::Control::Label1); }
  std::string caption2() { return ui().Text(engine::Control::Label2); }
  // Every message shown and every memo line, one per line.
  std::string everything() const;

 private:
  std::unique_ptr<StartedJob> started_;
};


}  // namespace harvelo::test
