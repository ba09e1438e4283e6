#pragma once
// A job run on real data sets: a dBase or ODBC source and a TurboDB, dBase, ODBC or PostgreSQL destination
// that the test opens itself and hands to the job, a job file written from text, a scripted person.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harvelo/run/job_run.h"
#include "harvelo/engine/job.h"
#include "scripted_ui.h"
#include "temp_dir.h"

namespace harvelo::db {
class DbaseDataSet;
}
namespace harvelo::turbodb {
class TurboTable;
}

namespace harvelo::test {

// A person who also answers the duplicate review.
class ReviewingUi : public ScriptedUi {
 public:
  std::function<void(engine::DuplicateReview&)> onReview;
  int reviews = 0;
  std::vector<std::string> statusTexts;  // the texts status panel 1 showed, in order (a repeat shows no change)
  void SetStatusPanel(int panel, const std::string& text) override {
    ScriptedUi::SetStatusPanel(panel, text);
    if (panel == 1 && !text.empty() && (statusTexts.empty() || statusTexts.back() != text)) {
      statusTexts.push_back(text);
    }
  }
  bool dataControlsFrozen = false;  // whether the grids are told not to follow their data sets
  void SetDataControlsFrozen(bool frozen) override { dataControlsFrozen = frozen; }
  void ReviewDuplicates(engine::DuplicateReview& review) override {
    ++reviews;
    if (onReview) onReview(review);
  }
};

using Rows = std::vector<std::vector<std::string>>;

// Source table people.dbf with the character fields ID, NAME, VORNAME, BUERO, MOBIL (in that order).
void WriteDbaseSource(const std::filesystem::path& folder, const Rows& rows);
std::unique_ptr<db::DbaseDataSet> OpenDbaseSource(const std::filesystem::path& folder);

// TurboDB destination phone.tdb: columns id, name, vorname, buero, buero_nr, mobil, mobil_nr, alternativ,
// altern_nr, privat, privat_nr, merker, sichtbar, quelle; index "id" on id.
void CreateTurboDestination(const std::filesystem::path& folder);
std::unique_ptr<turbodb::TurboTable> OpenTurboDestination(const std::filesystem::path& folder);

// Hands the job an ODBC source over the SQLite driver (HARVELO_TEST_ODBC_SQLITE_DSN) on an SQLite file,
// its query open.
void UseOdbcSqliteSource(engine::Job& job, const std::filesystem::path& file, const std::string& sql);
// Hands the job a PostgreSQL destination connection and query on a test database.
class PgTestDatabase;
void UsePostgresDestination(engine::Job& job, const PgTestDatabase& database);
// The phone-book table of the PostgreSQL tests (the columns of the TurboDB one, and uid serial).
extern const char* const kPgPhoneTable;

// Runs SQL on an SQLite database file.
void SqliteExec(const std::filesystem::path& file, const std::string& sql);
// Rows of a query on an SQLite file, each column as text ("<NULL>" for NULL).
Rows SqliteRows(const std::filesystem::path& file, const std::string& sql);

// The job file of a dBase source with the key ID and the map NAME, VORNAME, BUERO, MOBIL into name,
// vorname, buero, mobil; marker merker, visible key sichtbar, source name column quelle. `extra` lines are
// added to their sections ("[Defaults]\nX=1\n" form) after the defaults; later keys do not override earlier
// ones, so pass replacements through `settings` (section.key -> value).
std::string JobText(const std::map<std::string, std::string>& settings);
// The same job into the PostgreSQL test database (host, port, user, password and database of its settings).
std::string PostgresJob(const PgTestDatabase& database, std::map<std::string, std::string> settings);
// The same job into the table phone of a PostgreSQL database through the PostgreSQL ODBC driver: appends the
// data source `dataSource` to `odbcIni` (which the program must get as ODBCINI), with `driverOptions` lines
// ("Name=value\n") after its server settings.
struct PgSettings;
std::string OdbcDestinationJob(const PgSettings& database, const std::filesystem::path& odbcIni,
                               const std::string& dataSource, std::map<std::string, std::string> settings,
                               const std::string& driverOptions = {});

class RunFixture {
 public:
  explicit RunFixture(const std::string& jobText, std::vector<std::string> parameters = {},
                      bool hasDisplay = true);

  engine::Job& job() { return *job_; }
  ReviewingUi& ui() { return ui_; }
  const std::filesystem::path& folder() const { return dir_.path(); }
  // Runs the job with the given phases (the closing wait of unattended runs does not wait).
  void Run(run::RunHooks hooks = run::DefaultRunHooks());
  // The log file's text written by the last run.
  std::string LogText() const;
  // The log file's lines of the last run without their time stamp ("(inf): Start").
  std::vector<std::string> LogLines() const;
  // The log view lines that start with "(<category>): ".
  std::vector<std::string> Lines(const std::string& category) const;
  int CountLines(const std::string& text) const;

 private:
  TempDir dir_;
  ReviewingUi ui_;
  std::ostringstream errors_;
  std::unique_ptr<engine::Job> job_;
  std::uintmax_t logStart_ = 0;
};

}  // namespace harvelo::test
