/*
 * Checks the SQL-like statements the LDAP source builds from a job's keys against exact strings
 * and, through directory::ParseAdsiStatement, against the LDAP filters they parse to. DefaultJob
 * gives one set of keys that each test then changes. The attribute keys make the select list, the
 * filter and the letter-block flag make the where clause, and the template keys make the shorter
 * list used by tab passes. TemplatePasses is checked on its own: how many passes a tab count and a
 * rest tab give, and which tab each pass fills.
 */
#include "harvelo/sources/ldap/ldap_statements.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harvelo/engine/job_state.h"
#include "harvelo/sources/ldap/tab_template.h"
#include "platform/directory/adsi_statement.h"

namespace harvelo::ldapsource {
namespace {

const std::string kBase = "LDAP://dc1.example.com/CN=Users,DC=example,DC=com";
// Twelve keys, in the order DefaultJob sets them: name, Info1, Info3, Tel1 to Tel6, mail, fax,
// refcode. FLdapAttrInfo2 is left unset and leaves no gap in the list.
const std::string kList =
    "displayname,l,department,telephonenumber,othertelephone,mobile,othermobile,homephone,otherhomephone,mail,"
    "facsimiletelephonenumber,cn";

// A job with the default [QuelleLDAP] keys.
engine::JobState DefaultJob() {
  engine::JobState job;
  job.FLdapSearchBase = kBase;
  // The expected statements show this filter rendered as "WHERE objectCategory = 'person'".
  job.FLdapFilter = kDefaultFilter;
  job.FLdapAttrName = "displayname";
  job.FLdapAttrInfo1 = "l";
  job.FLdapAttrInfo3 = "department";
  job.FLdapAttrTel1 = "telephonenumber";
  job.FLdapAttrTel2 = "othertelephone";
  job.FLdapAttrTel3 = "mobile";
  job.FLdapAttrTel4 = "othermobile";
  job.FLdapAttrTel5 = "homephone";
  job.FLdapAttrTel6 = "otherhomephone";
  job.FLdapAttrMail = "mail";
  job.FLdapAttrFax = "facsimiletelephonenumber";
  job.FLdapAttrRefcode = "cn";
  // The template select list puts these in the order name field 1, line field, buero field, tab
  // field, and then displayname once more.
  job.FTemplateNameField1 = "displayname";
  job.FTemplateLineField = "telephonenumber";
  job.FTemplateBueroField = "telephonenumber";
  job.FTemplateTabField = "department";
  job.FTemplateOrderBy = "displayname";
  return job;
}

TEST(LdapStatementsTest, OpeningStatements) {
  engine::JobState job = DefaultJob();
  EXPECT_EQ(OpenLdapStatement(job),
            "select " + kList + " from '" + kBase + "' WHERE objectCategory = 'person' order by displayname");
  // With letter blocks on, the opening statement covers only the first block, names starting with
  // 'a'.
  job.FLdapLetterBlocks = true;
  EXPECT_EQ(OpenLdapStatement(job), "select " + kList + " from '" + kBase +
                                        "' WHERE objectCategory = 'person' and displayname = 'a*' order by displayname");
  job.FLdapFilter = "  ";
  EXPECT_EQ(OpenLdapStatement(job),
            "select " + kList + " from '" + kBase + "'    where displayname = 'a*' order by displayname");
  job.FLdapFilter = "";
  EXPECT_EQ(OpenLdapStatement(job), "select " + kList + " from '" + kBase + "'  where displayname = 'a*' order by displayname");
  // an empty attribute key leaves no gap; an empty name leaves no order
  job = DefaultJob();
  job.FLdapAttrInfo1.clear();
  job.FLdapAttrName.clear();
  EXPECT_EQ(OpenLdapStatement(job),
            "select department,telephonenumber,othertelephone,mobile,othermobile,homephone,otherhomephone,mail,"
            "facsimiletelephonenumber,cn from '" + kBase + "' WHERE objectCategory = 'person'");
  // all fifteen empty: an empty select list, which the directory layer refuses
  engine::JobState empty;
  empty.FLdapSearchBase = kBase;
  empty.FLdapFilter = kDefaultFilter;
  EXPECT_EQ(OpenLdapStatement(empty), "select  from '" + kBase + "' WHERE objectCategory = 'person'");
  // a quote in the search base stays inside the quotes
  job.FLdapSearchBase = "LDAP://dc1/OU=O'Brien,DC=x";
  // The statement parsed here comes from the job with Info1 and the name cleared, so it has no
  // order clause.
  EXPECT_EQ(directory::ParseAdsiStatement(OpenLdapStatement(job)).source.baseDn, "OU=O'Brien,DC=x");
}

TEST(LdapStatementsTest, RunStatementsParseToTheirFilters) {
  engine::JobState job = DefaultJob();
  EXPECT_EQ(LetterBlockStatement(job, 'b'), "select " + kList + " from '" + kBase +
                                                "' WHERE objectCategory = 'person' and displayname = 'b*' order by displayname");
  // The SQL "and" clause becomes an LDAP conjunction of the filter and the wildcard match.
  EXPECT_EQ(directory::ParseAdsiStatement(LetterBlockStatement(job, 'b')).filter,
            "(&(objectCategory=person)(displayname=b*))");
  // The rest block takes the entries whose displayname starts with none of a to z, so the 26
  // letter passes and this one together cover every entry.
  EXPECT_EQ(directory::ParseAdsiStatement(RestBlockStatement(job)).filter,
            "(&(objectCategory=person)(!(|(displayname=a*)(displayname=b*)(displayname=c*)(displayname=d*)"
            "(displayname=e*)(displayname=f*)(displayname=g*)(displayname=h*)(displayname=i*)(displayname=j*)"
            "(displayname=k*)(displayname=l*)(displayname=m*)(displayname=n*)(displayname=o*)(displayname=p*)"
            "(displayname=q*)(displayname=r*)(displayname=s*)(displayname=t*)(displayname=u*)(displayname=v*)"
            "(displayname=w*)(displayname=x*)(displayname=y*)(displayname=z*))))");
  EXPECT_EQ(SingleStatement(job), "select " + kList + " from '" + kBase + "' WHERE objectCategory = 'person' order by displayname");
  job.FLdapFilter = " ";
  EXPECT_EQ(LetterBlockStatement(job, 'z'), "select " + kList + " from '" + kBase + "' where displayname = 'z*' order by displayname");
  // With a blank filter and no letter, nothing is left to restrict, so the statement has no where
  // at all.
  EXPECT_EQ(SingleStatement(job), "select " + kList + " from '" + kBase + "' order by displayname");
  // With no filter there is no outer conjunction: the negated OR stands alone.
  EXPECT_EQ(directory::ParseAdsiStatement(RestBlockStatement(job)).filter.substr(0, 18), "(!(|(displayname=a");
}

TEST(LdapStatementsTest, TemplateStatements) {
  engine::JobState job = DefaultJob();
  const std::string select = "select displayname,telephonenumber,telephonenumber,department,displayname from '" + kBase + "'";
  EXPECT_EQ(OpenTemplateStatement(job), select + " WHERE objectCategory = 'person' order by displayname");
  const std::vector<std::string> captions = {"Sales", " Service ", "O'Neil & Co"};
  // Pass 0 adds no tab restriction.
  EXPECT_EQ(TemplatePassStatement(job, captions, 0, false), select + " WHERE objectCategory = 'person' order by displayname");
  // Passes count from 1, so pass 2 takes captions[1]; the caption " Service " is trimmed to
  // 'Service'.
  EXPECT_EQ(TemplatePassStatement(job, captions, 2, false),
            select + " WHERE objectCategory = 'person' and department = 'Service' order by displayname");
  EXPECT_EQ(TemplatePassStatement(job, captions, 3, false),
            select + " WHERE objectCategory = 'person' and department = 'O''Neil & Co' order by displayname");
  // The rest pass excludes every caption untrimmed (' Service ' keeps its blanks) and puts two
  // blanks before its first "and". Its pass number of 4 lies beyond the three captions.
  EXPECT_EQ(TemplatePassStatement(job, captions, 4, true),
            select + " WHERE objectCategory = 'person'  and department <> 'Sales' and department <> ' Service ' and "
                     "department <> 'O''Neil & Co' order by displayname");
  EXPECT_EQ(directory::ParseAdsiStatement(TemplatePassStatement(job, captions, 3, false)).filter,
            "(&(objectCategory=person)(department=O'Neil & Co))");
  // a blank filter: the restriction opens with where
  job.FLdapFilter = "";
  EXPECT_EQ(TemplatePassStatement(job, captions, 1, false), select + " where department = 'Sales' order by displayname");
  EXPECT_EQ(TemplatePassStatement(job, captions, 4, true),
            select + "  where department <> 'Sales' and department <> ' Service ' and department <> 'O''Neil & Co' "
                     "order by displayname");
  // an empty caption: no restriction
  EXPECT_EQ(TemplatePassStatement(job, {"  "}, 1, false), select + " order by displayname");
}

TEST(LdapStatementsTest, TabPasses) {
  // count is the number of tabs and rest is the rest tab. With no tabs there is one pass 0 on tab
  // 1. A rest tab of 0 or one beyond count adds no rest pass. A valid rest tab adds pass count+1
  // on that tab. A negative count gives no passes.
  struct Case {
    int count, rest;
    std::vector<std::string> passes;  // "pass:tab" with "r" for the rest pass
  } cases[] = {
      {0, 0, {"0:1"}},
      {0, 1, {"0:1"}},
      {2, 3, {"1:1", "2:2"}},
      {2, 0, {"1:1", "2:2"}},
      {3, 3, {"1:1", "2:2", "3:3", "4:3r"}},
      {2, 1, {"1:1", "2:2", "3:1r"}},
      {-1, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " tabs, rest tab " + std::to_string(c.rest));
    std::vector<std::string> passes;
    for (const TemplatePass& p : TemplatePasses(c.count, c.rest)) {
      // Each pass is encoded as "pass:tab", with "r" appended when it is the rest pass, so that a
      // whole case compares as one vector.
      passes.push_back(std::to_string(p.pass) + ":" + std::to_string(p.tab) + (p.rest ? "r" : ""));
    }
    EXPECT_EQ(passes, c.passes);
  }
}

}  // namespace
}  // namespace harvelo::ldapsource
