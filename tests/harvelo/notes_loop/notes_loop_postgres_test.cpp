// The Notes loop into a PostgreSQL phone book (through libpq and through ODBC): a generated store of a few hundred documents with pictures,
// a second run that changes nothing, the delete phase, and the key, fill and failure rules of the loop.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/odbc/odbc_connection.h"
#include "db/odbc/odbc_query.h"
#include "db/postgres/pg_connection.h"
#include "db/postgres/pg_query.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "notes_loop_fixture.h"
#include "pg_test_connection.h"
#include "pg_test_database.h"
#include "sample_pictures.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

// A Notes job into the phone book table "phone" of a fresh database.
struct PostgresNotesRun {
  explicit PostgresNotesRun(const std::map<std::string, std::string>& settings = {}) : fixture(settings) {
    phonebook::PhoneBookTables tables(connection(), [](const std::string&, const std::string&) {});
    if (!tables.EnsurePhoneBookTable("phone")) throw std::runtime_error("phone book table not created");
    auto& data = fixture.job().Data;
    data.PSQLQuery1 = std::make_unique<db::PgQuery>(connection());
  }
  db::PgConnection& connection() {
    auto& data = fixture.job().Data;
    if (!data.PSQLDatabase1) data.PSQLDatabase1 = std::make_unique<db::PgConnection>(pgSettingsOf(database));
    return *data.PSQLDatabase1;
  }
  void Run() {
    fixture.OpenNotes();
    fixture.Run();
  }
  std::string Scalar(const std::string& sql) { return database.scalar(sql); }
  // Every column that the loop writes, one line per row, in key order.
  std::string Snapshot() {
    return Scalar(
        "select string_agg(concat_ws('|', uid, id, name, vorname, buero, mobil, merker, datevid, info1, info2, "
        "info3, info4, refcode, md5(image)), E'\\n' order by id) from phone");
  }
  // The pictures of the table, by key.
  std::map<std::string, std::string> Pictures() {
    db::PgQuery query(connection());
    query.setSql("select id, image from phone where image is not null");
    query.open();
    std::map<std::string, std::string> pictures;
    for (query.first(); !query.eof(); query.next()) pictures[query.text("id")] = query.text("image");
    return pictures;
  }

  PgTestDatabase database;
  NotesLoopFixture fixture;
};

class NotesLoopPostgres : public ::testing::Test {
 protected:
  void SetUp() override { HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT"); }
};

PictureFormat FormatOf(unsigned n) {
  switch (n % 5) {
    case 0: return PictureFormat::Png;
    case 1: return PictureFormat::Jpeg;
    case 2: return PictureFormat::None;
    case 3: return PictureFormat::Bmp;
    default: return PictureFormat::Text;
  }
}

TEST_F(NotesLoopPostgres, SynchronisesAStoreAgainWithoutChangesAndDeletesWhatLeftTheView) {
  constexpr unsigned kDocuments = 300;
  PostgresNotesRun run({{"Defaults.Loesche_nicht_vorhandene", "1"}, {"Ziel.sichtbares_schluesselfeld", "datevid"}});
  for (unsigned n = 1; n <= kDocuments; ++n) {
    run.fixture.store().Add(PersonDocument(n, FormatOf(n), 40 + static_cast<int>(n % 7) * 20, 60));
  }
  run.Run();
  NotesLoopFixture& fixture = run.fixture;
  EXPECT_TRUE(fixture.Logged("(inf): 300 records added"));
  EXPECT_TRUE(fixture.Logged("(inf): 0 records processed"));
  EXPECT_TRUE(fixture.Logged("(inf): Process finished without errors"));
  EXPECT_EQ(run.Scalar("select count(*) from phone"), "300");

  const std::string id5 = UniversalIdOf(5);
  EXPECT_EQ(run.Scalar("select concat_ws('|', id, datevid, name, vorname, buero, mobil, info1, info2, info3, "
                       "info4, refcode, coalesce(merker, '<NULL>')) from phone where info1 = '" + id5 + "'"),
            KeyOf(id5) + "|" + KeyOf(id5) + "|Name5|First5|030 1005|0170 5|" + id5 + "|names.nsf|" + KeyOf(id5) +
                "|People|names.nsf|");

  // Every document with a readable picture has a 256 x 256 JPEG; a picture wider than high sits between
  // white bands. Text attachments and documents without one have none.
  const auto pictures = run.Pictures();
  unsigned expected = 0;
  for (unsigned n = 1; n <= kDocuments; ++n) {
    const bool readable = FormatOf(n) != PictureFormat::None && FormatOf(n) != PictureFormat::Text;
    expected += readable ? 1 : 0;
    const auto picture = pictures.find(KeyOf(UniversalIdOf(n)));
    ASSERT_EQ(picture != pictures.end(), readable) << n;
    if (!readable) continue;
    const pictures::RgbImage image = pictures::samples::readJpeg(picture->second);
    ASSERT_EQ(image.width, 256) << n;
    ASSERT_EQ(image.height, 256) << n;
    if (n % 7 >= 2) {  // wider than high: rows at the top stay white
      const pictures::Rgb corner = image.at(128, 2);
      EXPECT_GE(static_cast<int>(std::min({corner.red, corner.green, corner.blue})), 245) << n;
    }
  }
  EXPECT_EQ(pictures.size(), expected);
  EXPECT_TRUE(std::filesystem::exists(fixture.job().FWorkDir / "notes" / (UniversalIdOf(5) + ".jpg")));

  const std::string before = run.Snapshot();
  run.Run();
  EXPECT_TRUE(fixture.Logged("(inf): 300 records processed"));
  EXPECT_TRUE(fixture.Logged("(inf): 0 records added"));
  EXPECT_TRUE(fixture.Logged("(inf): 0 records  deleted"));
  EXPECT_EQ(run.Snapshot(), before);

  fixture.store().HideFromView(UniversalIdOf(7));
  run.Run();
  EXPECT_TRUE(fixture.Logged("(inf): 1 record deleted"));
  EXPECT_EQ(run.Scalar("select count(*) from phone"), "299");
  EXPECT_EQ(run.Scalar("select count(*) from phone where id = '" + KeyOf(UniversalIdOf(7)) + "'"), "0");
}

TEST_F(NotesLoopPostgres, KeyConversionKeepsTheKeyADocumentIsStoredUnder) {
  PostgresNotesRun run({{"Quelle.Schluessel_convert", "1"}, {"Ziel.sichtbares_schluesselfeld", "datevid"}});
  for (unsigned n = 1; n <= 3; ++n) run.fixture.store().Add(PersonDocument(n));
  run.Run();
  const std::string key = KeyOf(UniversalIdOf(1));
  EXPECT_EQ(run.Scalar("select concat_ws('|', id, datevid, info3) from phone where info1 = '" + UniversalIdOf(1) + "'"),
            key + "|" + key + "|" + key);
  run.Run();
  EXPECT_TRUE(run.fixture.Logged("(inf): 3 records processed"));
  EXPECT_EQ(run.Scalar("select count(*) from phone"), "3");
  EXPECT_TRUE(run.fixture.job().FKeyDigitsOnly);
}

TEST_F(NotesLoopPostgres, FoundRecordKeepsKeyAndInfo3AndGetsTheOriginAgain) {
  PostgresNotesRun run({{"Quelle.Anzahl", "5"}, {"QuelleNotes.q5", "LastName"}, {"Ziel.z5", "info1"}});
  run.fixture.store().Add(PersonDocument(1, PictureFormat::Png));
  run.Run();
  const std::string id = UniversalIdOf(1);
  // The field map writes info1 as well; the origin columns replace it.
  EXPECT_EQ(run.Scalar("select info1 from phone"), id);
  run.database.exec("update phone set info1 = 'x', info2 = 'x', info3 = 'kept', info4 = 'x', refcode = 'x', "
                    "name = 'old'");
  run.fixture.store().Documents()[0].attachments["photo.jpg"] = "not a picture";
  run.Run();
  EXPECT_EQ(run.Scalar("select concat_ws('|', id, name, info1, info2, info3, info4, refcode) from phone"),
            KeyOf(id) + "|Name1|" + id + "|names.nsf|kept|People|names.nsf");
  // An attachment that is no picture leaves the stored picture as it was.
  EXPECT_EQ(pictures::samples::readJpeg(run.Pictures().begin()->second).width, 256);
}

TEST_F(NotesLoopPostgres, DamagedPictureFailsItsRecordWhenFoundAndEndsTheRunWhenNew) {
  PostgresNotesRun run(std::map<std::string, std::string>{{"Defaults.Loesche_nicht_vorhandene", "1"}});
  run.fixture.store().Add(PersonDocument(1, PictureFormat::Png));
  run.fixture.store().Add(PersonDocument(2));
  run.Run();
  EXPECT_EQ(run.Scalar("select count(*) from phone"), "2");

  std::string& png = run.fixture.store().Documents()[0].attachments["photo.jpg"];
  png.resize(png.size() / 2);  // a PNG signature followed by truncated data
  run.Run();
  EXPECT_EQ(run.fixture.job().FErrorCount, 1);
  EXPECT_TRUE(run.fixture.Logged("(inf): 1 record could not be processed"));
  EXPECT_TRUE(run.fixture.Logged("(inf): 1 record processed"));  // a record counts once the destination took it

  // The same picture on a new document ends the run before the delete phase.
  run.fixture.store().Add(PersonDocument(3));
  run.fixture.store().Documents().back().attachments["photo.jpg"] = png;
  run.fixture.store().HideFromView(UniversalIdOf(2));
  run.Run();
  const auto log = run.fixture.RunLog();
  const bool endedWithPictureError = std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("(err): Contact picture " + UniversalIdOf(3) + ".jpg", 0) == 0;
  });
  EXPECT_TRUE(endedWithPictureError);
  EXPECT_FALSE(run.fixture.Logged("(inf): Process finished without errors"));
  EXPECT_EQ(run.Scalar("select count(*) from phone"), "2");  // nothing appended, nothing deleted
}

TEST_F(NotesLoopPostgres, FailedPostOfANewRecordEndsTheRun) {
  PostgresNotesRun run;
  run.fixture.store().Add(PersonDocument(1));
  run.fixture.store().Documents()[0].items["LastName"] = std::string(80, 'x');  // longer than name varchar(50)
  run.fixture.store().Add(PersonDocument(2));
  run.Run();
  EXPECT_EQ(run.Scalar("select count(*) from phone"), "0");
  EXPECT_FALSE(run.fixture.Logged("(inf): 1 record added"));
  EXPECT_EQ(run.fixture.job().Data.FNotesDocument, nullptr);
}

TEST_F(NotesLoopPostgres, NameListTakesTrimmedItemValues) {
  PostgresNotesRun run({{"WendrixNames.aktiv", "1"},
                        {"WendrixNames.wxnames_name1", "LastName"},
                        {"WendrixNames.wxnames_name2", "FirstName"},
                        {"WendrixNames.wxnames_line", "OfficePhoneNumber"},
                        {"WendrixNames.ininame", "notes"},
                        {"WendrixNames.wxnames_wxpicture", "0"}});
  run.fixture.store().Add(PersonDocument(1));
  run.fixture.store().Add(PersonDocument(2));
  run.fixture.store().Documents()[1].items.erase("OfficePhoneNumber");  // no line: no entry
  run.Run();
  EXPECT_EQ(run.fixture.job().FNameLines, std::vector<std::string>{"0301001=Name1 First1"});
}

// The same phone book as an ODBC destination through the PostgreSQL driver.
TEST(NotesLoopOdbc, PicturesButNoOriginColumnsAndFoundAgain) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_PG_DSN");
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  db::PgConnection connection(pgSettingsOf(database));
  phonebook::PhoneBookTables tables(connection, [](const std::string&, const std::string&) {});
  ASSERT_TRUE(tables.EnsurePhoneBookTable("phone"));
  NotesLoopFixture fixture({{"Defaults.DESTINATION_postgres", "<none>"}, {"Defaults.DESTINATION_SQL", "1"}});
  auto& data = fixture.job().Data;
  db::OdbcConnectSettings destination;
  destination.connectionString = "DSN=" + *envValue("HARVELO_TEST_ODBC_PG_DSN") + ";Database=" + database.name();
  data.Hdbc2 = std::make_unique<db::OdbcConnection>(destination);
  data.Query2 = std::make_unique<db::OdbcQuery>(*data.Hdbc2);
  fixture.store().Add(PersonDocument(1, PictureFormat::Png, 120, 40));
  fixture.store().Add(PersonDocument(2));
  for (int run = 0; run < 2; ++run) {
    fixture.OpenNotes();
    fixture.Run();
  }
  EXPECT_TRUE(fixture.Logged("(inf): 2 records processed"));
  EXPECT_EQ(database.scalar("select count(*) || ' ' || count(info1) || count(info2) || count(info3) || count(info4) || "
                            "count(refcode) || ' ' || count(image) from phone"),
            "2 00000 1");
  db::PgQuery query(connection);
  query.setSql("select image from phone where image is not null");
  query.open();
  const pictures::RgbImage picture = pictures::samples::readJpeg(query.text("image"));
  EXPECT_EQ(picture.width, 256);
  EXPECT_EQ(picture.height, 256);
}

}  // namespace
}  // namespace harvelo::test
