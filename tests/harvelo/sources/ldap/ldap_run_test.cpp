// The LDAP source end to end: the opening and the run against the test slapd (read by a reader whose searches
// the server cuts at its size limit, so every run depends on paging), into PostgreSQL and a TurboDB table;
// pictures, odd names, letter blocks with the block for every other name, a second run after an entry left the
// directory, and a directory that stops in the middle of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "db/postgres/pg_connection.h"
#include "harvelo/sources/ldap/pg_ldap_rows.h"
#include "harvelo/sources/ldap/sync_ldap.h"
#include "ldap_job_fixture.h"
#include "pg_test_connection.h"
#include "pg_test_database.h"
#include "private_slapd.h"
#include "sample_pictures.h"
#include "sqlite_test_file.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

// Sixty characters, more than the 50 a stored name keeps.
const std::string kLongName(60, 'L');

class LdapRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HARVELO_REQUIRE_ENV("HARVELO_TEST_LDAP_URI");
    HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  }

  // More people than the reader may fetch in one search.
  static void AddCrowd(LdapTestDirectory& directory, int count) {
    // Names run Crowd 100, Crowd 101 and on, each with phone "0711 5" plus the same number, e.g.
    // 0711 5100; starting at 100 keeps the suffixes equally long for counts up to 900.
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(100 + i);
      directory.addPerson("crowd" + n, {{"displayName", {"Crowd " + n}}, {"telephoneNumber", {"0711 5" + n}}});
    }
  }

  static JobText PostgresJob(const LdapTestDirectory& directory, const PgTestDatabase& database) {
    JobText job;
    LdapSource(job, directory);
    PostgresDestination(job, database, "", "name");
    return job;
  }

  static std::string Picture(int width, int height, bool png) {
    const pictures::RgbImage image = pictures::samples::photoLike(width, height, 7);
    // A PNG is made opaque before writing, and the JPEG is written from the image as it is.
    return png ? pictures::samples::writePng(pictures::samples::opaque(image)) : pictures::samples::writeJpeg(image);
  }
};

// The picture of the row with the name is a JPEG of 256 x 256 pixels.
void ExpectSquarePicture(const PgTestDatabase& database, const std::string& name) {
  SCOPED_TRACE(name);
  db::PgConnection connection(pgSettingsOf(database));
  const db::PgResult picture = connection.query("select image from ldap where name = '" + name + "'");
  ASSERT_EQ(picture.rowCount(), 1);
  // Whatever size and format went in, the stored picture must decode as a 256 by 256 JPEG.
  const pictures::RgbImage normalised = pictures::samples::readJpeg(db::pgDecodeBytea(picture.text(0, 0)));
  EXPECT_EQ(normalised.width, 256);
  EXPECT_EQ(normalised.height, 256);
}

// The ldap table of the administrator's page (docs/turbodb-ldap.sql) in a TurboDB folder.
void CreateTurboLdapTable(const TempDir& tables) {
  std::ifstream layout(sourceDir() / "docs" / "turbodb-ldap.sql");
  std::stringstream sql;
  sql << layout.rdbuf();
  // An ASSERT in a helper returns from the helper only, so a missing layout file stops table
  // creation while the test goes on to fail on its own checks.
  ASSERT_FALSE(sql.str().empty());
  sqliteExec(tables / "ldap.tdb", sql.str());
}

JobText& TurboDbDestination(JobText& job, const TempDir& tables) {
  return job.set("Defaults", "DESTINATION_TurboDB", "1")
      .set("Ziel", "DataBaseName", tables.path().string())
      .set("Ziel", "TableName", "ldap")
      .set("Ziel", "IndexName", "name");
}

// The columns' values of every row of the job's TurboDB table, in the order of its index: "a|b,c|d,".
std::string TurboRows(LdapJob& job, const std::vector<std::string>& columns) {
  auto& table = *job.job().Data.Table4;
  // Closed and opened again before the walk, so the rows are read after the job's writes.
  table.close();
  table.open();
  std::string all;
  for (table.first(); !table.eof(); table.next()) {
    // Columns are joined by | and each row ends with a comma, so the comma count is the row count.
    for (std::size_t i = 0; i < columns.size(); ++i) all += (i > 0 ? "|" : "") + table.text(columns[i]);
    all += ",";
  }
  return all;
}

std::string TurboRows(LdapJob& job, const std::string& column) { return TurboRows(job, std::vector{column}); }

TEST_F(LdapRunTest, PostgresRunReplacesTheRowsOfItsSource) {
  LdapTestDirectory directory;
  PgTestDatabase database;
  // Ten more entries than one search may return, so the run only gets them all by paging.
  const int crowd = LdapTestDirectory::sizeLimit() + 10;
  AddCrowd(directory, crowd);
  directory.addPerson("anna", {{"displayName", {"Anna Berg"}},
                               {"l", {"Stuttgart"}},
                               {"department", {"Sales"}},
                               {"telephoneNumber", {" 0711 / 123-45 "}},
                               {"otherTelephone", {"+49 711 2000", "+49 711 3000"}},
                               {"mobile", {"(0170) 123"}},
                               {"mail", {"anna@example.com"}},
                               {"jpegPhoto", {Picture(120, 80, false)}}});
  const std::vector<std::string> odd = {"M\xC3\xBCller, J\xC3\xB6rg", "\xE5\xBC\xA0\xE4\xBC\x9F", "O'Brien \\ Co",
                                        "Star*(x)", kLongName};
  for (std::size_t i = 0; i < odd.size(); ++i) {
    directory.addPerson("odd" + std::to_string(i), {{"displayName", {odd[i]}}, {"jpegPhoto", {"tiny"}}});
  }
  directory.addPerson("nameless", {{"telephoneNumber", {"0711 999"}}});
  const std::string leaving = directory.addPerson("leaving", {{"displayName", {"Leaving Soon"}}});

  LdapJob job(PostgresJob(directory, database)
                  .set("QuelleLdap", "image", "jpegPhoto")
                  .set("Ziel", "Quellenfeld", "sourcefield"));
  job.Open();
  // The crowd, anna, five odd names, the nameless entry and the leaving one.
  const int entries = crowd + 1 + static_cast<int>(odd.size()) + 2;
  EXPECT_TRUE(job.ui().IsEnabled(engine::Control::BitBtn2)) << job.allLines();
  EXPECT_EQ(job.ui().Text(engine::Control::Label1),
            directory.adsPath() + " WHERE objectCategory = 'person' count: " + std::to_string(entries));
  EXPECT_TRUE(job.logged("(inf): count: " + std::to_string(entries)));
  // a row another job wrote, and an old row of this job
  database.exec("insert into ldap (name, sourcefield) values ('Other Job', 'harveloOTHER'), ('Old Row', '" +
                job.job().FSourceName + "')");

  job.Run();
  const int written = entries - 1;  // the entry without a name is read, not written
  EXPECT_TRUE(job.logged("(inf): total " + std::to_string(written))) << job.allLines();
  EXPECT_EQ(job.lines().back(), "(inf): LDAP Ready");
  // the single statement reuses the opening's result: no statement of its own
  EXPECT_FALSE(job.logged("(inf): Executing ADO LDAP Query. This may take a little time. Please wait...."));
  EXPECT_EQ(database.scalar("select count(*) from ldap where sourcefield = '" + job.job().FSourceName + "'"),
            std::to_string(written));
  EXPECT_EQ(database.scalar("select count(*) from ldap where name = 'Old Row'"), "0");
  EXPECT_EQ(database.scalar("select count(*) from ldap where name = 'Other Job'"), "1");
  const auto dialable = ldapsource::JobDialableNumber(job.job());
  // concat_ws drops NULLs, so each empty slot between bars is an empty text: info2, fax, tel4 and
  // rawtel4 are stored as '' rather than NULL. tel1 holds the trimmed shown form and rawtel1 the
  // dialable 0071112345. tel2 holds the first of two otherTelephone values, and the parenthesised
  // mobile gets +49 before it is dialed.
  EXPECT_EQ(database.scalar("select concat_ws('|', info1, info2, info3, mail, fax, refcode, tel1, rawtel1, tel2, "
                            "rawtel2, tel3, rawtel3, tel4, rawtel4) from ldap where name = 'Anna Berg'"),
            "Stuttgart||Sales|anna@example.com||anna|0711 / 123-45|0071112345|+49 711 2000|" +
                dialable("+49 711 2000") + "|(0170) 123|" + dialable("+49(0170) 123") + "||");
  for (const std::string& name : odd) {
    SCOPED_TRACE(name);
    // Names are stored cut to 50 characters, so the long name is looked up by its first 50, with
    // single quotes doubled for the SQL literal.
    const std::string stored = name.substr(0, 50);
    std::string quoted;
    for (char c : stored) quoted += c == '\'' ? "''" : std::string(1, c);
    // The "tiny" picture is no image; its row is still written, with image NULL.
    EXPECT_EQ(database.scalar("select count(*) from ldap where image is null and name = '" + quoted + "'"), "1");
  }
  // A 120 by 80 JPEG arrives as 256 by 256.
  ExpectSquarePicture(database, "Anna Berg");

  // second run: an entry left the directory, its row leaves the table
  directory.remove(leaving);
  // Opened again before the second run, so the run works on a fresh read of the directory without
  // the removed entry.
  job.Open();
  job.Run();
  EXPECT_TRUE(job.logged("(inf): total " + std::to_string(written - 1))) << job.allLines();
  EXPECT_EQ(database.scalar("select count(*) from ldap where name = 'Leaving Soon'"), "0");
  // This job's rows, one fewer than before, plus the Other Job row.
  EXPECT_EQ(database.scalar("select count(*) from ldap"), std::to_string(written - 1 + 1));
}

TEST_F(LdapRunTest, LetterBlocksReadEveryNameAndThumbnailsGivePictures) {
  LdapTestDirectory directory;
  PgTestDatabase database;
  AddCrowd(directory, LdapTestDirectory::sizeLimit() + 5);
  const std::vector<std::string> names = {"anna", "Bernd", "1st Floor", "\xC3\x96rjan", "\xE5\xBC\xA0\xE4\xBC\x9F",
                                          "Zoe", "(Empfang)"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    directory.addPerson("n" + std::to_string(i),
                        {{"displayName", {names[i]}}, {"thumbnailPhoto", {Picture(40, 90, true)}}});
  }
  // Has no attributes at all: it is read but never written.
  directory.addPerson("nameless", {});
  LdapJob job(PostgresJob(directory, database)
                  .set("QuelleLdap", "Bloecke_Anfangsbuchstaben", "1")
                  .set("QuelleLdap", "image", "thumbnailPhoto"));
  job.Open();
  // the opening shows the first block only
  EXPECT_TRUE(job.logged("(inf): count: 1")) << job.allLines();
  job.Run();
  // The crowd and the seven names; the nameless entry is not written.
  const int written = LdapTestDirectory::sizeLimit() + 5 + static_cast<int>(names.size());
  EXPECT_TRUE(job.logged("(inf): total " + std::to_string(written))) << job.allLines();
  EXPECT_EQ(database.scalar("select count(*) from ldap"), std::to_string(written));
  // Only the seven named entries carried a thumbnail.
  EXPECT_EQ(database.scalar("select count(*) from ldap where image is not null"), std::to_string(names.size()));
  // A 40 by 90 PNG thumbnail arrives as a 256 by 256 JPEG.
  ExpectSquarePicture(database, "Zoe");
  for (const std::string& name : names) {
    // Names starting with a lowercase letter, a digit, a parenthesis or a non-Latin letter are
    // each stored exactly once, so the blocks neither miss nor repeat them.
    EXPECT_EQ(database.scalar("select count(*) from ldap where name = '" + name + "'"), "1") << name;
  }
  // The b block's statement lists the attributes lowercased with the picture attribute as the job
  // spells it, narrows the filter with displayname = 'b*', and sorts by name.
  const std::string blockB = "(inf): select displayname,l,department,telephonenumber,othertelephone,mobile,"
                             "othermobile,homephone,otherhomephone,mail,facsimiletelephonenumber,cn,thumbnailPhoto "
                             "from '" + directory.adsPath() +
                             "' WHERE objectCategory = 'person' and displayname = 'b*' order by displayname";
  EXPECT_TRUE(job.logged(blockB)) << job.allLines();
  EXPECT_EQ(job.lines().back(), "(inf): LDAP Ready");
  EXPECT_FALSE(job.ui().IsEnabled(engine::Control::BitBtn2) && job.job().FLdapOpen);  // the blocks' result is closed
}

TEST_F(LdapRunTest, TurboDbRunWritesEveryPageAndASecondRunDropsTheEntryThatLeft) {
  LdapTestDirectory directory;
  TempDir tables;
  // The table layout comes from the layout file, not from the run.
  CreateTurboLdapTable(tables);
  AddCrowd(directory, LdapTestDirectory::sizeLimit() + 5);
  directory.addPerson("anna", {{"displayName", {"M\xC3\xBCller (Anna) *"}},
                               {"l", {"Stuttgart"}},
                               {"telephoneNumber", {"0711 / 123-45"}},
                               {"mobile", {"(0170) 123"}},
                               {"jpegPhoto", {Picture(64, 64, false)}}});
  const std::string leaving = directory.addPerson("leaving", {{"displayName", {"Leaving Soon"}}});
  JobText text;
  LdapSource(text, directory);
  LdapJob job(TurboDbDestination(text, tables).set("QuelleLdap", "image", "jpegPhoto"));
  job.Open();
  ASSERT_TRUE(job.ui().IsEnabled(engine::Control::BitBtn2)) << job.allLines();
  job.Run();
  // The crowd plus anna and the leaving entry.
  const int written = LdapTestDirectory::sizeLimit() + 5 + 2;
  EXPECT_TRUE(job.logged("(inf): total " + std::to_string(written))) << job.allLines();
  EXPECT_EQ(job.lines().back(), "(inf): LDAP Ready");
  const std::string rows = TurboRows(job, {"NAME", "INFO1", "TEL1", "RAWTEL1", "TEL3", "REFCODE"});
  // Anna's row holds the shown tel1, the dialable rawtel1 0071112345 and the mobile in TEL3 as
  // shown.
  EXPECT_NE(rows.find("M\xC3\xBCller (Anna) *|Stuttgart|0711 / 123-45|0071112345|(0170) 123|,"), std::string::npos)
      << rows;
  EXPECT_NE(rows.find("Leaving Soon|"), std::string::npos);

  directory.remove(leaving);
  job.Open();
  job.Run();
  EXPECT_TRUE(job.logged("(inf): total " + std::to_string(written - 1))) << job.allLines();
  const std::string after = TurboRows(job, "NAME");
  EXPECT_EQ(after.find("Leaving Soon"), std::string::npos) << after;
  // One comma per row: one row fewer once the entry has left.
  EXPECT_EQ(std::count(after.begin(), after.end(), ','), written - 1);
}

TEST_F(LdapRunTest, ARowTheTableRefusesIsLoggedAndTheRestOfItsBatchIsWrittenAndCounted) {
  LdapTestDirectory directory;
  PgTestDatabase database;
  const int crowd = static_cast<int>(ldapsource::PgLdapRows::kBatchRows) + 10;  // a full batch and a part
  AddCrowd(directory, crowd);
  // first in the order, so it is in the full batch
  directory.addPerson("refused", {{"displayName", {"Anna Refused"}}, {"telephoneNumber", {"0711 1"}}});
  LdapJob job(PostgresJob(directory, database));
  job.Open();
  ASSERT_TRUE(job.ui().IsEnabled(engine::Control::BitBtn2)) << job.allLines();
  // Added after the opening that made the table, so only the run meets the constraint.
  database.exec("alter table ldap add constraint ldap_no_anna check (name not like 'Anna%')");
  job.Run();
  // The total equals the crowd: the refused row is not counted, but the rest of its batch is.
  EXPECT_TRUE(job.logged("(inf): total " + std::to_string(crowd))) << job.allLines();
  const std::string all = job.allLines();
  EXPECT_NE(all.find("(err): "), std::string::npos) << all;
  EXPECT_NE(all.find("ldap_no_anna"), std::string::npos) << all;
  // A refused row is not a failed read, so the destination is still replaced.
  EXPECT_FALSE(job.logged("(err): The directory was not read completely: the destination was left unchanged"));
  EXPECT_EQ(job.lines().back(), "(inf): LDAP Ready");
  EXPECT_EQ(database.scalar("select count(*) from ldap"), std::to_string(crowd));
  // Crowd 100 sorts right after Anna Refused, so it shared her batch and was written anyway.
  EXPECT_EQ(database.scalar("select count(*) from ldap where name = 'Crowd 100'"), "1");
}

// Odd values arrive as given, the same through a batch that goes in whole as through one written row by row
// because the table refused a row of it: tabs, line breaks, backslashes, quotes, empty texts, other scripts
// and bytes. The refused row is logged and counted as refused in the batch's place.
TEST(PgLdapRowsTest, OddValuesAreStoredAlikeByWholeBatchesAndRowByRow) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  const std::vector<std::string> odd = {"tab\there",
                                        "line\nbreak\r\nend",
                                        "back\\slash \\N \\t \\\\",
                                        "\"double\" 'single'",
                                        "",
                                        "{a,b} NULL",
                                        " spaced ",
                                        "M\xC3\xBCller \xE5\xBC\xA0 \xF0\x9F\x93\x9E"};
  // The explicit length 7 keeps the leading NUL byte in the string.
  const std::string bytes("\0\xff\\\"'\t\n", 7);
  // Both tables share this layout; the check on name lets the database refuse one chosen row.
  std::string columns = "name varchar(50) check (name <> 'Refused'), sourcefield text, image bytea";
  for (const char* c : {"info1", "info2", "info3", "mail", "fax", "refcode"})
    columns += std::string(", ") + c + " text";
  for (int t = 1; t <= 7; ++t) columns += ", tel" + std::to_string(t) + " text, rawtel" + std::to_string(t) + " text";
  database.exec("create table whole (" + columns + "); create table byrow (" + columns + ")");
  db::PgConnection connection(pgSettingsOf(database));
  for (const std::string table : {"whole", "byrow"}) {
    SCOPED_TRACE(table);
    std::vector<std::string> lines;
    // The source value itself contains a tab and line breaks.
    ldapsource::PgLdapRows rows(
        connection, {table, "sourcefield", "harvelo\t" + odd[1], true, ""},
        [&lines](const std::string& text, const std::string& category) { lines.push_back(category + ": " + text); });
    rows.Begin();
    for (std::size_t i = 0; i < odd.size(); ++i) {
      ldapsource::LdapEntryRow row;
      row.dn = "cn=p" + std::to_string(i);
      row.values.name = "Name " + std::to_string(i);
      row.values.info1 = odd[i];
      // Each odd value rotates through info1, refcode, tel7 and rawtel7 (the pair in tel[6]), so
      // every value lands in every one of these columns once.
      row.values.refcode = odd[(i + 1) % odd.size()];
      row.values.tel[6] = {odd[(i + 2) % odd.size()], odd[(i + 3) % odd.size()]};
      // Odd-numbered rows carry a picture made of a value plus the raw bytes; even-numbered rows
      // carry an empty picture, which is stored as NULL.
      row.picture = i % 2 ? odd[i] + bytes : "";
      rows.Add(row);
      // Only byrow gets the refused row, in its first batch, which makes that batch be written row
      // by row.
      if (table == "byrow" && i == 2) {
        ldapsource::LdapEntryRow refused;
        refused.dn = "cn=refused";
        refused.values.name = "Refused";
        rows.Add(refused);
      }
    }
    rows.Finish(true);
    // Both tables get all eight rows; only byrow has one refusal and its single log line.
    EXPECT_EQ(rows.Written(), static_cast<int>(odd.size()));
    EXPECT_EQ(rows.Refused(), table == "byrow" ? 1 : 0);
    ASSERT_EQ(lines.size(), table == "byrow" ? 1u : 0u);
    if (!lines.empty()) {
      EXPECT_EQ(lines[0].rfind("err: The entry cn=refused was not written: ", 0), 0u) << lines[0];
    }
  }
  // An empty except shows every row of whole has an equal row in byrow, so the row-by-row path
  // stores values the same way.
  EXPECT_EQ(database.scalar("select count(*) from (select * from whole except select * from byrow) x"), "0");
  // order by name follows i, since Name 0 to Name 7 each have one digit.
  const db::PgResult stored =
      connection.query("select info1, refcode, tel7, rawtel7, sourcefield, image, name from whole order by name");
  ASSERT_EQ(stored.rowCount(), static_cast<int>(odd.size()));
  for (std::size_t i = 0; i < odd.size(); ++i) {
    const int r = static_cast<int>(i);
    EXPECT_EQ(stored.text(r, 0), odd[i]) << i;
    EXPECT_EQ(stored.text(r, 1), odd[(i + 1) % odd.size()]) << i;
    EXPECT_EQ(stored.text(r, 2), odd[(i + 2) % odd.size()]) << i;
    EXPECT_EQ(stored.text(r, 3), odd[(i + 3) % odd.size()]) << i;
    EXPECT_EQ(stored.text(r, 4), "harvelo\t" + odd[1]) << i;
    EXPECT_EQ(stored.isNull(r, 5), i % 2 == 0) << i;
    if (i % 2) {
      EXPECT_EQ(db::pgDecodeBytea(stored.text(r, 5)), odd[i] + bytes) << i;
    }
  }
}

TEST_F(LdapRunTest, ARowTheTurboDbTableRefusesIsLoggedAndNotCounted) {
  LdapTestDirectory directory;
  TempDir tables;
  CreateTurboLdapTable(tables);
  // the table file refuses one name, as a table with a rule of its own would
  sqliteExec(tables / "ldap.tdb",
             "create trigger no_anna before insert on ldap when new.name like 'Anna%' "
             "begin select raise(abort, 'no Anna here'); end;");
  for (const char* name : {"Anna Refused", "Bernd", "Carla"}) directory.addPerson(name, {{"displayName", {name}}});
  JobText text;
  LdapSource(text, directory);
  LdapJob job(TurboDbDestination(text, tables));
  job.Open();
  ASSERT_TRUE(job.ui().IsEnabled(engine::Control::BitBtn2)) << job.allLines();
  job.Run();
  // The refused row is logged but not counted.
  EXPECT_TRUE(job.logged("(inf): total 2")) << job.allLines();
  EXPECT_NE(job.allLines().find("no Anna here"), std::string::npos) << job.allLines();
  EXPECT_EQ(job.lines().back(), "(inf): LDAP Ready");
  // Read in index order; the refused name is absent.
  EXPECT_EQ(TurboRows(job, "NAME"), "Bernd,Carla,");
}

TEST_F(LdapRunTest, NameListLinesAndPictureRows) {
  LdapTestDirectory directory;
  PgTestDatabase database;
  database.exec("create table wxnames (ini_name varchar(100), ini_values text, date_time timestamp, "
                "uid serial primary key)");
  directory.addPerson("anna", {{"displayName", {"Anna"}}, {"ipPhone", {"47-11"}}, {"jpegPhoto", {Picture(64, 64, false)}}});
  directory.addPerson("bernd", {{"displayName", {"Bernd"}}, {"ipPhone", {"4712"}}});  // no picture
  directory.addPerson("carla", {{"displayName", {"Carla"}}, {"jpegPhoto", {Picture(64, 64, false)}}});  // no line
  LdapJob job(PostgresJob(directory, database)
                  .set("QuelleLdap", "image", "jpegPhoto")
                  .set("QuelleLdap", "info2", "ipPhone")
                  .set("WendrixNames", "aktiv", "1")
                  .set("WendrixNames", "ininame", "Team")
                  .set("WendrixNames", "wxnames_name1", "displayName")
                  .set("WendrixNames", "wxnames_line", "ipPhone")
                  .set("WendrixNames", "wxnames_line_prefix", "X"));
  job.Open();
  // Makes the picture table ready for the lowercase update that follows.
  job.Run();  // makes the picture table ready
  // a picture row of Anna's line, written in another case, is updated and not duplicated
  database.exec("update wxpictures_team set line_name = 'x4711' where line_name = 'X4711'");
  job.Open();
  job.Run();
  // All three entries are written, even Carla without a line.
  EXPECT_TRUE(job.logged("(inf): total 3")) << job.allLines();
  EXPECT_EQ(database.scalar("select ini_values from wxnames where ini_name = 'Team'"), "X4711=Anna\r\nX4712=Bernd\r\n");
  // One picture row: Bernd has no picture and Carla no line. The lowercase x4711 row was found and
  // updated back to X4711 rather than a second row added.
  EXPECT_EQ(database.scalar("select string_agg(concat_ws('|', line_name, source, path, image is not null, "
                            "modified is not null), ',') from wxpictures_team"),
            "X4711|harvelo|LDAP|t|t");
}

// A job on a slapd of its own that the test kills while the run reads the third letter block.
struct StoppingDirectory {
  // Declared before directory, so the server is built first and directory can be made from it.
  PrivateSlapd slapd;
  LdapTestDirectory directory{slapd.server()};

  StoppingDirectory() {
    for (const char* name : {"anna", "bernd", "carla", "dora", "zeno"}) directory.addPerson(name, {{"displayName", {name}}});
  }
  // Letter blocks on and no login keys for this private server.
  JobText& Source(JobText& job) {
    return job.set("Defaults", "ldap", "1")
        .set("Defaults", "log", "1")
        .set("QuelleLdap", "Suchbasis", directory.adsPath())
        .set("QuelleLdap", "Bloecke_Anfangsbuchstaben", "1");
  }
  void KillAt(LdapJob& job, const std::string& block) {
    job.ui().onStatus = [this, block](int panel, const std::string& text) {
      // Kills the server when the run shows the given block in status panel 1.
      if (panel == 1 && text == block) slapd.kill();
    };
  }
};

// A failed run logs the query failure and the untouched destination, counts zero, and still ends
// with LDAP Ready.
void ExpectFailedRun(const LdapJob& job) {
  EXPECT_TRUE(job.logged("(err): LDAP Query failed")) << job.allLines();
  EXPECT_TRUE(job.logged("(err): The directory was not read completely: the destination was left unchanged"))
      << job.allLines();
  EXPECT_TRUE(job.logged("(inf): total 0"));
  EXPECT_EQ(job.lines().back(), "(inf): LDAP Ready");
}

TEST_F(LdapRunTest, ADirectoryThatStopsMidRunLeavesEveryPostgresRow) {
  StoppingDirectory stopping;
  PgTestDatabase database;
  JobText text;
  LdapJob job(PostgresDestination(stopping.Source(text), database, "", "name"));
  job.Open();
  database.exec("insert into ldap (name) values ('Kept 1'), ('Kept 2')");
  // c* is the third block, after a* and b*, so the run has read part of the directory when the
  // server dies.
  stopping.KillAt(job, "c*");
  job.Run();
  ExpectFailedRun(job);
  // The rows read from the earlier blocks are not written; the Kept rows remain.
  EXPECT_EQ(database.scalar("select string_agg(name, ',' order by name) from ldap"), "Kept 1,Kept 2");
  EXPECT_TRUE(job.job().FHadErrors);
}

TEST_F(LdapRunTest, ADirectoryThatStopsMidRunLeavesEveryTurboDbRow) {
  StoppingDirectory stopping;
  TempDir tables;
  CreateTurboLdapTable(tables);
  sqliteExec(tables / "ldap.tdb", "insert into ldap (name) values ('Kept 1'), ('Kept 2');");
  JobText text;
  LdapJob job(TurboDbDestination(stopping.Source(text), tables));
  job.Open();
  ASSERT_TRUE(job.ui().IsEnabled(engine::Control::BitBtn2)) << job.allLines();
  // a complete run first: every row of the table is replaced, whatever source wrote it
  job.Run();
  // Kept 1 and Kept 2 belong to no source, yet a complete run replaces them: in this table every
  // row goes.
  EXPECT_TRUE(job.logged("(inf): total 5")) << job.allLines();
  auto names = [&] { return TurboRows(job, "NAME"); };
  EXPECT_EQ(names(), "anna,bernd,carla,dora,zeno,");
  // then one that loses the directory in block "c"
  stopping.directory.addPerson("erik", {{"displayName", {"erik"}}});
  job.Open();
  stopping.KillAt(job, "c*");
  job.Run();
  ExpectFailedRun(job);
  // The table is as after the first run: no erik, and no row removed.
  EXPECT_EQ(names(), "anna,bernd,carla,dora,zeno,");
}

}  // namespace
}  // namespace harvelo::test
