// The marker tests and the statements of SQL destinations: exact text, bound values, checked names.
#include <gtest/gtest.h>

#include "db/dataset/sql_identifiers.h"
#include "harvelo/delete_phase/marker_rules.h"

namespace harvelo::deletephase {
namespace {

TEST(MarkerRules, TableMarkerCountsAsSeenWhenItContainsTheValue) {
  EXPECT_TRUE(MarkerContainsValue(std::string("nicht_l")));
  EXPECT_TRUE(MarkerContainsValue(std::string("xnicht_l")));
  EXPECT_TRUE(MarkerContainsValue(std::string("nicht_lX")));
  EXPECT_FALSE(MarkerContainsValue(std::string("")));
  EXPECT_FALSE(MarkerContainsValue(std::nullopt));
  EXPECT_FALSE(MarkerContainsValue(std::string("NICHT_L")));
  EXPECT_FALSE(MarkerContainsValue(std::string("nicht l")));
}

TEST(MarkerRules, TableScopeComparesUpperCased) {
  EXPECT_TRUE(InTableScope(false, std::nullopt, "harveloJOB"));
  EXPECT_TRUE(InTableScope(true, std::string("HARVELOjob"), "harveloJOB"));
  EXPECT_TRUE(InTableScope(true, std::string("Müller"), "MüLLER"));
  EXPECT_FALSE(InTableScope(true, std::string("other"), "harveloJOB"));
  EXPECT_FALSE(InTableScope(true, std::nullopt, "harveloJOB"));
}

TEST(MarkerRules, StatementsBindEveryValue) {
  const SqlMarkerStatements scoped("phone", "merker", "quelle", "Müller's", Placeholders::Numbered);
  struct Case {
    BoundStatement statement;
    std::string sql;
    std::vector<std::string> params;
  };
  const Case cases[] = {
      {scoped.DeleteUnseen(), "delete from phone where merker not like $1 and upper(quelle) = upper($2)",
       {"nicht_l%", "Müller's"}},
      {scoped.ResetSeen(), "update phone set merker = $1 where merker = $2 and upper(quelle) = upper($3)",
       {"", "nicht_l", "Müller's"}},
      {scoped.SelectUnseenIds("uid"), "select uid from phone where merker not like $1 and upper(quelle) = upper($2)",
       {"nicht_l%", "Müller's"}},
      {scoped.DeleteUnseenAmong("uid"),
       "delete from phone where uid = any($1) and (merker not like $2 and upper(quelle) = upper($3)) is true",
       {"{}", "nicht_l%", "Müller's"}},
      {scoped.SelectSeenIds("uid"), "select uid from phone where merker = $1 and upper(quelle) = upper($2)",
       {"nicht_l", "Müller's"}},
      {scoped.ResetSeenAmong("uid"),
       "update phone set merker = $2 where uid = any($1) and (merker = $3 and upper(quelle) = upper($4)) is true",
       {"{}", "", "nicht_l", "Müller's"}},
      {SqlMarkerStatements("tel.phone", "merker", "", "x", Placeholders::QuestionMark).DeleteUnseen(),
       "delete from tel.phone where merker not like ?", {"nicht_l%"}},
      {SqlMarkerStatements("phone", "merker", "", "x", Placeholders::QuestionMark).ResetSeen(),
       "update phone set merker = ? where merker = ?", {"", "nicht_l"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.statement.sql, c.sql);
    EXPECT_EQ(c.statement.params, c.params);
  }
}

TEST(MarkerRules, NamesOutsideTheIdentifierRulesAreRefused) {
  EXPECT_THROW(SqlMarkerStatements("phone; drop table phone", "merker", "", "x", Placeholders::Numbered),
               db::InvalidIdentifierError);
  EXPECT_THROW(SqlMarkerStatements("phone", "merker = merker or 1=1 --", "", "x", Placeholders::Numbered),
               db::InvalidIdentifierError);
  EXPECT_THROW(SqlMarkerStatements("phone", "", "", "x", Placeholders::Numbered), db::InvalidIdentifierError);
  EXPECT_THROW(SqlMarkerStatements("phone", "merker", "\"quelle\"", "x", Placeholders::Numbered),
               db::InvalidIdentifierError);
  const SqlMarkerStatements ok("phone", "merker", "", "x", Placeholders::Numbered);
  EXPECT_THROW(ok.DeleteUnseenAmong("uid)"), db::InvalidIdentifierError);
  EXPECT_THROW(ok.SelectSeenIds("uid from phone; --"), db::InvalidIdentifierError);
  try {
    SqlMarkerStatements("phone", "merk-er", "", "x", Placeholders::Numbered);
  } catch (const db::InvalidIdentifierError& e) {
    EXPECT_NE(std::string(e.what()).find("Merkerfeld"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace harvelo::deletephase
