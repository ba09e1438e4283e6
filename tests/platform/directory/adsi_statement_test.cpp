/*
 * Checks how search paths and select statements are turned into a server URI, a base DN, an
 * attribute list, an LDAP filter and sort keys. ParseAdsPath picks the scheme and port from the
 * path's prefix and port. ParseAdsiStatement builds on it and returns a DirectorySearch whose
 * filter text is compared character for character. Refusals are caught as DirectoryError, and for
 * statements a fragment of the message is checked too, so that wording is fixed by these tests.
 * The last test pins IsValidAttributeName and EscapeFilterValue.
 */
#include "platform/directory/adsi_statement.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/directory/ads_path.h"
#include "platform/directory/directory_error.h"

namespace harvelo::directory {
namespace {

// Each row pins one choice of scheme and port. LDAP without a port gives ldap and 389, GC gives
// 3268, and GC with 3269 or LDAP with 636 switches to ldaps; LDAPS alone gives 636. A path with no
// server part takes its host from the DC components, so CN=Users,DC=example,DC=com yields
// example.com. An escaped slash inside the DN becomes a plain slash in baseDn.
TEST(AdsPathTest, ServerPortTlsAndBase) {
  struct Case {
    const char* path;
    const char* uri;
    const char* base;
  } cases[] = {
      {"LDAP://dc1.example.com/CN=Users,DC=example,DC=com", "ldap://dc1.example.com:389", "CN=Users,DC=example,DC=com"},
      {"ldap://127.0.0.1:3890/ou=People,dc=harvelo,dc=test", "ldap://127.0.0.1:3890", "ou=People,dc=harvelo,dc=test"},
      {"GC://gc.example.com/DC=example,DC=com", "ldap://gc.example.com:3268", "DC=example,DC=com"},
      {"GC://gc.example.com:3269/DC=example,DC=com", "ldaps://gc.example.com:3269", "DC=example,DC=com"},
      {"LDAP://dc1:636/DC=example,DC=com", "ldaps://dc1:636", "DC=example,DC=com"},
      {"LDAPS://dc1/DC=example,DC=com", "ldaps://dc1:636", "DC=example,DC=com"},
      {"LDAP://[::1]:3890/dc=test", "ldap://[::1]:3890", "dc=test"},
      {"LDAP://dc1.example.com", "ldap://dc1.example.com:389", ""},
      // serverless: the domain of the DN's DC components
      {"LDAP://CN=Users,DC=example,DC=com", "ldap://example.com:389", "CN=Users,DC=example,DC=com"},
      {"LDAP://OU=A\\/B,DC=corp,DC=example,DC=org", "ldap://corp.example.org:389", "OU=A/B,DC=corp,DC=example,DC=org"},
      {"LDAP://dc1/OU=Sales\\/Service,DC=x", "ldap://dc1:389", "OU=Sales/Service,DC=x"},
  };
  // SCOPED_TRACE tags every failure with its path, since one test walks all rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const AdsPath path = ParseAdsPath(c.path);
    EXPECT_EQ(path.serverUri(), c.uri);
    EXPECT_EQ(path.baseDn, c.base);
  }
}

// Refused are: no scheme, an unknown scheme, a serverless DN without DC components, ports of 0,
// over 65535 or not numeric, an unclosed IPv6 bracket, and an empty host before the port.
TEST(AdsPathTest, RefusesWhatNamesNoServer) {
  for (const char* bad : {"dc1.example.com/DC=x", "HTTP://dc1/DC=x", "LDAP://CN=Users,OU=x", "LDAP://dc1:0/DC=x",
                          "LDAP://dc1:70000/DC=x", "LDAP://dc1:ab/DC=x", "LDAP://[::1/DC=x", "LDAP://:389/DC=x"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseAdsPath(bad), DirectoryError);
  }
}

// Sort keys are written as the loop below rebuilds them from each DirectorySearch key: the bare
// name when ascending, the name with a leading minus when descending.
struct StatementCase {
  const char* statement;
  std::vector<std::string> attributes;
  const char* filter;
  std::vector<std::string> order;  // "-name" for descending
};

// Conditions joined by AND become one (&...) group, and a lone condition is not wrapped; no WHERE
// gives (objectClass=*). Comparisons without a direct LDAP operator are negated: <> and != give
// (!(a=v)), < gives (!(a>=v)) and > gives (!(a<=v)), so uSNChanged<200 becomes
// (!(uSNChanged>=200)). A value of '*' tests presence, and runs of * shrink to one, so *ll**er*
// becomes *ll*er*. A doubled quote inside a value stands for one quote.
TEST(AdsiStatementTest, TranslatesSelectWhereAndOrder) {
  const StatementCase cases[] = {
      {"select displayname,l,department,telephonenumber,othertelephone,mobile,othermobile,homephone,otherhomephone,"
       "mail,facsimiletelephonenumber,cn from 'LDAP://dc1/CN=Users,DC=x' WHERE objectCategory = 'person' order by "
       "displayname",
       {"displayname", "l", "department", "telephonenumber", "othertelephone", "mobile", "othermobile", "homephone",
        "otherhomephone", "mail", "facsimiletelephonenumber", "cn"},
       "(objectCategory=person)",
       {"displayname"}},
      // letter block
      {"select cn from 'LDAP://dc1/DC=x' WHERE objectCategory = 'person' and displayname = 'b*' order by displayname",
       {"cn"}, "(&(objectCategory=person)(displayname=b*))", {"displayname"}},
      // blank filter: two blanks, then where
      {"select cn from 'LDAP://dc1/DC=x'  where displayname = 'a*' order by displayname", {"cn"}, "(displayname=a*)",
       {"displayname"}},
      // no where at all
      {"SELECT cn FROM 'LDAP://dc1/DC=x'", {"cn"}, "(objectClass=*)", {}},
      // rest tab of a template
      {"select displayname,department from 'LDAP://dc1/DC=x' WHERE objectCategory = 'person' and department <> "
       "'Sales' and department <> 'Service' order by displayname",
       {"displayname", "department"},
       "(&(objectCategory=person)(!(department=Sales))(!(department=Service)))",
       {"displayname"}},
      // OR, NOT, parentheses and every comparison
      {"select cn from 'LDAP://dc1/DC=x' where (objectClass='user' or objectClass='contact') and not "
       "(cn='admin*') and uSNChanged >= 100 and uSNChanged<200 and a>5 and b<=6 and c != 'x'",
       {"cn"},
       "(&(|(objectClass=user)(objectClass=contact))(!(cn=admin*))(uSNChanged>=100)(!(uSNChanged>=200))"
       "(!(a<=5))(b<=6)(!(c=x)))",
       {}},
      // presence, several wildcards, descending and several keys
      {"select cn,sn from 'LDAP://dc1/DC=x' where mail = '*' and cn = '*ll**er*' order by sn desc, cn asc",
       {"cn", "sn"}, "(&(mail=*)(cn=*ll*er*))", {"-sn", "cn"}},
      // values are literal text: quotes, backslashes, parentheses, NUL-free UTF-8; "*" stays a wildcard
      {"select cn from 'LDAP://dc1/DC=x' where department = 'R&D (Nord) \\ ''Süd'''", {"cn"},
       "(department=R&D \\28Nord\\29 \\5c 'Süd')", {}},
      {"select cn from 'LDAP://dc1/DC=x' where department >= 'a*'", {"cn"}, "(department>=a\\2a)", {}},
      // keywords in any case, blanks and line breaks anywhere
      {"SeLeCt\r\n cn ,\tsn FrOm 'LDAP://dc1/DC=x' WhErE cn='x' OrDeR By cn", {"cn", "sn"}, "(cn=x)", {"cn"}},
      // object identifiers as attribute names; bare words as values
      {"select 2.5.4.3 from 'LDAP://dc1/DC=x' where isDeleted = TRUE", {"2.5.4.3"}, "(isDeleted=TRUE)", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    // The search base is not compared here; the AdsPath tests cover it.
    const DirectorySearch search = ParseAdsiStatement(c.statement);
    EXPECT_EQ(search.attributes, c.attributes);
    EXPECT_EQ(search.filter, c.filter);
    std::vector<std::string> order;
    // Turns each key into the -name or name form used in the rows.
    for (const auto& key : search.order) order.push_back((key.descending ? "-" : "") + key.attribute);
    EXPECT_EQ(order, c.order);
  }
}

// Each message only has to appear inside what(), so a row fixes just the part of the wording it
// quotes. A closing parenthesis followed by more text, and raw filter syntax such as (|(cn=*)),
// are refused instead of reaching the filter. An empty statement fails like any other that does
// not begin with SELECT.
TEST(AdsiStatementTest, RefusesBrokenStatementsWithTheirReason) {
  struct Case {
    const char* statement;
    const char* message;
  } cases[] = {
      {"select  from 'LDAP://dc1/DC=x' WHERE objectCategory = 'person'", "selects no attributes"},
      {"select cn,,sn from 'LDAP://dc1/DC=x'", "Expected an attribute name at position 11"},
      {"select cn from LDAP://dc1/DC=x", "search base in single quotes"},
      {"select cn from 'LDAP://dc1/DC=x' where cn = 'open", "not closed"},
      {"select cn from 'LDAP://dc1/DC=x' where cn 'x'", "a comparison"},
      {"select cn from 'LDAP://dc1/DC=x' where (cn = 'x'", "\")\""},
      {"select cn from 'LDAP://dc1/DC=x' where cn = 'x' order cn", "BY"},
      {"select cn from 'LDAP://dc1/DC=x' where cn = 'x' garbage", "the end of the statement"},
      {"select c_n from 'LDAP://dc1/DC=x'", "an attribute name"},
      {"select cn from 'LDAP://dc1/DC=x' where cn = 'x')(objectClass=*", "the end of the statement"},
      {"select cn from 'LDAP://dc1/DC=x' where cn = 'x' or (|(cn=*))", "found \"|\""},
      {"select cn from 'HTTP://dc1/DC=x'", "is no ADsPath"},
      {"delete from 'LDAP://dc1/DC=x'", "Expected SELECT"},
      {"", "Expected SELECT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    try {
      ParseAdsiStatement(c.statement);
      // Reached only when the statement parsed; an exception of another type escapes the catch and
      // fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const DirectoryError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The accepted names start with a letter and contain letters, digits and hyphens, or are dotted
// numbers. The refused ones break these forms: a leading digit, a ;binary option, an underscore,
// an empty or trailing dotted part, a parenthesis and non-ASCII bytes.
TEST(AdsiStatementTest, AttributeNamesAndFilterEscapes) {
  for (const char* good : {"cn", "displayName", "msDS-PhoneticDisplayName", "x500uniqueIdentifier", "2.5.4.3"}) {
    EXPECT_TRUE(IsValidAttributeName(good)) << good;
  }
  for (const char* bad : {"", "1abc", "cn;binary", "c_n", "2..5", "2.5.", ".2", "cn)", "d\xC3\xA9pt"}) {
    EXPECT_FALSE(IsValidAttributeName(bad)) << bad;
  }
  // Passing the length 11 keeps the embedded NUL in the string. Each of *, (, ), backslash and NUL
  // becomes a backslash and two lowercase hex digits.
  EXPECT_EQ(EscapeFilterValue(std::string("a*b(c)d\\e\0f", 11)), "a\\2ab\\28c\\29d\\5ce\\00f");
  // Non-ASCII UTF-8 bytes are left as they are.
  EXPECT_EQ(EscapeFilterValue("M\xC3\xBCller \xE5\xBC\xA0"), "M\xC3\xBCller \xE5\xBC\xA0");
}

}  // namespace
}  // namespace harvelo::directory
