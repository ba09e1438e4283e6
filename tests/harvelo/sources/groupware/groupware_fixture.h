#pragma once
// A job of a groupware source (Outlook, Tobit David, GroupWise) on real destinations: started from a job file
// written from settings, its store folder written by the test and named by the store variable, a PostgreSQL
// database of its own or a TurboDB phone book made from docs/turbodb-phonebook.sql.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "job_fixture.h"
#include "pg_test_database.h"
#include "private_postgres.h"

namespace harvelo::test {

// Job-file text from "Section.key" -> value settings.
std::string JobText(const std::map<std::string, std::string>& settings);

// Picture files for stores.
enum class PictureFormat { Jpeg, Png, Bmp, Gif, Text };
std::string PictureBytes(PictureFormat format, int width, int height, unsigned seed);
// A PNG file that claims width x height pixels (its picture data is far too short).
std::string HugePngHeader(int width, int height);

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
};

class GroupwareJob {
 public:
  // `settings` are the job file's keys; `storeVariable` the environment variable that names the store
  // folder (<job folder>/store).
  GroupwareJob(const std::map<std::string, std::string>& settings, const char* storeVariable);

  engine::Job& job() { return started_.job(); }
  ScriptedUi& ui() { return started_.ui(); }
  const std::filesystem::path& folder() const { return started_.programFolder(); }
  std::filesystem::path store() const { return folder() / "store"; }
  // Rewrites the job file (settings as for the constructor).
  void Rewrite(const std::map<std::string, std::string>& settings);

  // The destination: a PostgreSQL database of the test's own with the connection in PSQLDatabase1 (the
  // tables are made by the test), or the TurboDB table phonebook in <job folder>/turbodb in Table4.
  PgTestDatabase& UsePostgres();
  // The same on another server (whose administrator these settings are).
  PgTestDatabase& UsePostgres(const PgSettings& server);
  std::filesystem::path UseTurboDb();
  std::string PgScalar(const std::string& sql);
  std::string TurboScalar(const std::string& sql);

  // Lines of the job's log file written from now on, as "(<category>): <text>".
  void MarkLog();
  std::vector<std::string> LogSinceMark() const;
  bool Logged(const std::string& line) const;
  // Lines since the mark in category "err".
  std::vector<std::string> Errors() const;

 private:
  std::vector<std::string> LogLines() const;

  mutable StartedJob started_;
  ScopedEnv storeVariable_;
  std::unique_ptr<PgTestDatabase> database_;
  std::size_t logMark_ = 0;
};

// Runs a source's run (`run`) on a job whose PostgreSQL destination is on `server`, which is killed at the
// `killAt`-th time the run lets pending messages through; started again afterwards. Expects the run to stop
// with the one line that names the server (the job run logs it) and to log no err line of its own.
void ExpectTheRunToStopAtTheLostServer(GroupwareJob& job, PrivatePostgres& server, int killAt,
                                       const std::function<void()>& run);

// A Tobit or GroupWise job into a fresh standard phone book: the PostgreSQL table "phone" (parameter true)
// or the TurboDB table phonebook (false).
class PhoneBookJobTest : public ::testing::TestWithParam<bool> {
 protected:
  // `settings`: the job's own keys; the destination's keys are added.
  PhoneBookJobTest(std::map<std::string, std::string> settings, const char* storeVariable)
      : settings_(std::move(settings)), storeVariable_(storeVariable) {}

  void SetUp() override;
  // Rewrites the job file with the job's own keys and these.
  void Settings(const std::map<std::string, std::string>& settings);
  std::string Scalar(const std::string& sql);
  // Runs a statement that changes the destination (its table or its rules).
  void Exec(const std::string& sql);
  // Makes the destination refuse to append a record of that name (the message names "<table>_refuses").
  void RefuseName(const std::string& name);
  std::string Table() const { return GetParam() ? "phone" : "phonebook"; }
  std::string Count(const std::string& where = "1 = 1");
  std::string Row(const std::string& columns, const std::string& where);

  std::unique_ptr<GroupwareJob> job;

 private:
  std::map<std::string, std::string> AllSettings() const;

  std::map<std::string, std::string> settings_;
  const char* storeVariable_;
};

}  // namespace harvelo::test
