// The destination view is one: the opening, the refresh after a run and the reload build the same
// statement and report the same failure. An empty [Ziel] IndexName would end the statement in " order by ";
// each of the three refuses it with a message naming the key.
#include <gtest/gtest.h>

#include "common/ini/ini_file.h"
#include "db/postgres/pg_query.h"
#include "harvelo/run/job_run.h"
#include "opening_fixture.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

using engine::Control;

TEST(DestinationView, EmptyIndexNameIsReportedAlikeByOpeningRunRefreshAndReload) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  TempDir tables;
  CreateDbaseSource(tables.path());
  JobText text;
  text.set("Defaults", "Generiere_KPX", "0")
      .set("Quelle", "DataBaseName", tables.path().string())
      .set("Quelle", "TableName", "PHONE.DBF")
      .set("Quelle", "IndexName", "NAME")
      .set("Quelle", "Schluessel", "NAME")
      .set("Ziel", "Schluessel", "name");
  PostgresDestination(text, database, "phone", "name");
  OpeningJob opened(text);
  opened.job().Opening();
  ASSERT_TRUE(opened.startEnabled()) << opened.everything();
  ASSERT_TRUE(opened.ui().messages.empty()) << opened.everything();

  // The administrator empties IndexName while the program runs; each path reads it at its next use.
  opened.job().FJobIni->writeString("Ziel", "IndexName", "");
  std::vector<std::vector<std::string>> reports;
  const auto report = [&opened, &reports] {
    reports.push_back(opened.ui().messages);
    opened.ui().messages.clear();
  };

  opened.ui().yesNoAnswers = {true};  // "Start process now ?"
  run::BitBtn2Click(opened.job(), run::DefaultRunHooks());
  EXPECT_EQ(database.scalar("select count(*) from phone"), "3");  // the run itself went through
  report();
  opened.job().BitBtn3Click();
  report();
  opened.job().Opening();
  report();

  ASSERT_EQ(reports.size(), 3u);
  for (const auto& messages : reports) {
    ASSERT_EQ(messages.size(), 1u) << opened.everything();
    EXPECT_EQ(messages[0].rfind("[Ziel] IndexName is empty: ", 0), 0u) << messages[0];
  }
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(reports[1], reports[2]);
  EXPECT_FALSE(opened.startEnabled());
  EXPECT_FALSE(opened.job().Data.PSQLQuery1->isOpen());
  EXPECT_EQ(opened.caption2(), "Destination");  // as after any job-file value the opening refuses
}

}  // namespace
}  // namespace harvelo::test
