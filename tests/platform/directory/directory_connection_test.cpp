/*
 * Runs statements through DirectoryConnection against the live LDAP server named by
 * HARVELO_TEST_LDAP_URI and checks the record sets that come back. The fixture creates an
 * LdapTestDirectory, logs in as its reader, and builds each from clause from that directory's
 * path, so a test sees only the people it adds. Record sets are walked with moveFirst, moveNext
 * and eof, and read with value or actualSize by attribute name. The cases cover paging past the
 * reader's size limit, names and ordering that ignore case, values taken literally, refused
 * logins, and a server that does not answer.
 */
#include "platform/directory/directory_connection.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ldap_test_directory.h"
#include "platform/directory/directory_error.h"
#include "silent_server.h"
#include "test_env.h"

namespace harvelo::directory {
namespace {

using test::LdapAttributes;
using test::LdapTestDirectory;

class DirectoryConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No test in this fixture can run without the server named by this variable.
    HARVELO_REQUIRE_ENV("HARVELO_TEST_LDAP_URI");
    directory = std::make_unique<LdapTestDirectory>();
    // Every statement on connection runs as the reader; tests that need another login make their
    // own DirectoryConnection.
    connection.setLogin(LdapTestDirectory::readerDn(), LdapTestDirectory::readerPassword());
  }

  // Quotes the directory's path as the search base; the leading blank separates it from the
  // attribute list before it.
  std::string from() const { return " from '" + directory->adsPath() + "'"; }
  // The people of the test's subtree (without the subtree's own entry).
  std::string people() const { return from() + " where objectCategory = 'person'"; }

  // The cn of every entry of the record set, in its order.
  static std::vector<std::string> names(DirectoryRecordSet& records, const char* attribute = "cn") {
    std::vector<std::string> out;
    // Starts with moveFirst, so the walk covers the whole set even after earlier reads, and text()
    // of each value gives one name.
    for (records.moveFirst(); !records.eof(); records.moveNext()) out.push_back(records.value(attribute).text());
    return out;
  }

  std::unique_ptr<LdapTestDirectory> directory;
  DirectoryConnection connection;
};

// 25 people beyond the reader's size limit force the result past that limit. Numbering from 1000
// gives every name four digits, so order by cn is numeric order: with a limit of 100 there are 125
// people, the first is p1000 and the last is p1124.
TEST_F(DirectoryConnectionTest, ReadsEveryPageBeyondTheReadersSizeLimit) {
  const int count = LdapTestDirectory::sizeLimit() + 25;
  for (int i = 0; i < count; ++i) directory->addPerson("p" + std::to_string(1000 + i), {});
  auto records = connection.execute("select cn" + from() + " where objectCategory = 'person' order by cn", 20);
  ASSERT_EQ(records->recordCount(), static_cast<std::size_t>(count));
  const auto all = names(*records);
  EXPECT_EQ(all.front(), "p1000");
  EXPECT_EQ(all.back(), "p" + std::to_string(1000 + count - 1));
}

// Attribute names ignore case both in the select list and in value(). Several values come back as
// an array that starts at index 0, and binary data as a byte array whose actualSize is its byte
// count. A selected attribute the entry lacks reads as null with size 0. An unselected attribute,
// or any read past eof, throws.
TEST_F(DirectoryConnectionTest, ValuesByNameWithoutRegardToCase) {
  // Eleven bytes with an embedded NUL, so the length is given explicitly to keep the whole value.
  const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
  directory->addPerson("Anna", {{"displayName", {"Anna Berg"}},
                                {"telephoneNumber", {"+49 711 1", "+49 711 2", "+49 711 3"}},
                                {"jpegPhoto", {jpeg}},
                                {"department", {"Sales"}}});
  auto records = connection.execute(
      "select DISPLAYNAME,telephonenumber,jpegphoto,mail,department" + from() + " where cn = 'Anna'", 100);
  ASSERT_EQ(records->recordCount(), 1u);
  records->moveFirst();
  EXPECT_EQ(records->value("displayName").text(), "Anna Berg");
  const Variant numbers = records->value("TelephoneNumber");
  ASSERT_EQ(numbers.type(), Variant::Type::Array);
  EXPECT_EQ(numbers.array().lowBound, 0);
  ASSERT_EQ(numbers.elementCount(), 3u);
  EXPECT_EQ(numbers.element(0).text(), "+49 711 1");
  EXPECT_EQ(records->value("jpegPhoto").type(), Variant::Type::ByteArray);
  EXPECT_EQ(records->value("jpegPhoto").bytes(), jpeg);
  EXPECT_EQ(records->actualSize("jpegPhoto"), jpeg.size());
  EXPECT_TRUE(records->value("mail").isNull());
  EXPECT_EQ(records->actualSize("mail"), 0u);
  EXPECT_THROW(records->value("sn"), DirectoryError);  // not selected
  records->moveNext();
  EXPECT_TRUE(records->eof());
  EXPECT_THROW(records->value("displayName"), DirectoryError);
}

// Each odd name is stored as both cn and department and then searched for by department; the
// bystander must never be found. That includes x)(objectClass=*, which would match every entry if
// it reached the filter unescaped.
TEST_F(DirectoryConnectionTest, OddNamesSurviveAndNeverChangeTheFilter) {
  const std::vector<std::string> odd = {"M\xC3\xBCller, J\xC3\xB6rg", "\xE5\xBC\xA0\xE4\xBC\x9F", "O'Brien",
                                        "Back\\slash", "Star*", "(Paren)", "x)(objectClass=*"};
  for (const auto& name : odd) directory->addPerson(name, {{"department", {name}}});
  directory->addPerson("Bystander", {{"department", {"Other"}}});
  for (const auto& name : odd) {
    SCOPED_TRACE(name);
    std::string quoted;
    // Doubles single quotes, so O'Brien is written 'O''Brien' inside the statement.
    for (char c : name) quoted += (c == '\'') ? "''" : std::string(1, c);
    const bool wildcard = name.find('*') != std::string::npos;
    auto records = connection.execute("select cn,department" + from() + " where department = '" + quoted + "'", 100);
    if (wildcard) {
      // "Star*" as written is a wildcard and finds the name that begins with "Star"
      EXPECT_EQ(names(*records), std::vector<std::string>{name});
    } else {
      EXPECT_EQ(names(*records), std::vector<std::string>{name});
      records->moveFirst();
      EXPECT_EQ(records->value("department").text(), name);
    }
  }
}

// Sorting ignores case, so Anna, anton, bernd and Zora interleave, and the name whose first byte
// is not ASCII comes after all of them. The entry without displayName comes last in ascending
// order and is left out of the descending run by the presence filter. Ordering without a WHERE
// clause is refused.
TEST_F(DirectoryConnectionTest, OrdersWithoutRegardToCaseAndPutsMissingValuesLast) {
  for (const char* name : {"bernd", "Anna", "\xC3\x84rger", "Zora", "anton", "NoName"}) {
    LdapAttributes attributes;
    if (std::string(name) != "NoName") attributes["displayName"] = {name};
    directory->addPerson(name, attributes);
  }
  auto records =
      connection.execute("select cn,displayname" + from() + " where objectCategory = 'person' order by displayName", 100);
  EXPECT_EQ(names(*records), (std::vector<std::string>{"Anna", "anton", "bernd", "Zora", "\xC3\x84rger", "NoName"}));
  records = connection.execute("select cn,displayname" + from() + " where displayname='*' order by displayName desc", 100);
  EXPECT_EQ(names(*records), (std::vector<std::string>{"\xC3\x84rger", "Zora", "bernd", "anton", "Anna"}));
  EXPECT_THROW(connection.execute("select cn" + from() + " order by displayName", 100), DirectoryError);
}

TEST_F(DirectoryConnectionTest, LoginsAndFailures) {
  directory->addPerson("Anna", {});
  // anonymous
  DirectoryConnection anonymous;
  EXPECT_EQ(anonymous.execute("select cn" + people(), 100)->recordCount(), 1u);
  // a wrong password, and a user without a password (never read as an anonymous login), are refused and
  // named without the password
  for (const std::string password : {"not-the-password", ""}) {
    SCOPED_TRACE(password);
    DirectoryConnection refused;
    refused.setLogin(LdapTestDirectory::readerDn(), password);
    try {
      refused.execute("select cn" + people(), 100);
      ADD_FAILURE() << "bound without the right password";
    } catch (const DirectoryError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("refused the login of " + LdapTestDirectory::readerDn()), std::string::npos) << message;
      if (!password.empty()) {
        EXPECT_EQ(message.find(password), std::string::npos);
      }
    }
  }
  // a base that does not exist
  std::string missing = directory->adsPath();
  // Inserts ou=missing, just after the slash before the first ou=, so the base names a child of
  // the test's subtree that was never created.
  missing.insert(missing.find("/ou=") + 1, "ou=missing,");
  EXPECT_THROW(connection.execute("select cn from '" + missing + "'", 100), DirectoryError);
  // the connection is still usable after a failed search
  EXPECT_EQ(connection.execute("select cn" + people(), 100)->recordCount(), 1u);
}

// Both values given to setTimeouts are 300 ms; the statement must throw well inside the
// five-second bound and must not wait on the silent server.
TEST_F(DirectoryConnectionTest, AServerThatDoesNotAnswerEndsTheStatementInTime) {
  test::SilentServer silent;
  DirectoryConnection patient;
  patient.setTimeouts({std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(patient.execute("select cn from 'LDAP://127.0.0.1:" + std::to_string(silent.port()) + "/dc=x'", 100),
               DirectoryError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace harvelo::directory
