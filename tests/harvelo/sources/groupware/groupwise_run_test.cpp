// The GroupWise run into the standard phone book on PostgreSQL and TurboDB: generated address books with
// thumbnails, a second run that changes nothing, the optional deletion, the key and field rules, and
// failures that must not cost records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "groupware_fixture.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "harvelo/sources/groupwise/groupwise_source.h"
#include "platform/groupwise/groupwise_factory.h"
#include "test_env.h"
#include "test_files.h"

namespace harvelo::test {
namespace {

using nlohmann::json;

// Field ids as entries in book.json carry them; the tests name them only through these constants.
constexpr const char* kSurname = "0x3A11001E";
constexpr const char* kGiven = "0x3A06001E";
constexpr const char* kOffice = "0x3A08001E";
constexpr const char* kMobile = "0x3A1C001E";
constexpr const char* kCompany = "0x3A16001E";

// Books: the system address book "System" (objType 2), the user's books "Frequent" and "Team" (objType 1).
class GroupwiseStore {
 public:
  // Appends an entry to a book and creates the book on first use. Thumbnails get names numbered
  // across all books (t1.jpg, t2.jpg, …), and their bytes are kept for Write under
  // <book>/thumbnails. An empty thumbnail adds no picture.
  json& Add(const std::string& book, const std::string& displayName, std::vector<std::pair<std::string, std::string>> fields,
            int objType = 1, const std::string& thumbnail = {}) {
    json entry = {{"objType", objType}, {"displayName", displayName}, {"fields", json::array()}};
    for (const auto& [id, value] : fields) entry["fields"].push_back({{"id", id}, {"value", value}});
    if (!thumbnail.empty()) {
      const std::string name = "t" + std::to_string(++pictures_) + ".jpg";
      entry["thumbnail"] = name;
      files_[book + "/thumbnails/" + name] = thumbnail;
    }
    books_[book].push_back(std::move(entry));
    return books_[book].back();
  }
  // Empties only the entries; thumbnail files added earlier stay in files_ and Write writes them
  // again.
  void Clear(const std::string& book) { books_[book] = json::array(); }
  void Write(const std::filesystem::path& root) const {
    // The store folder is removed first, so every run sees exactly what this object holds.
    std::filesystem::remove_all(root);
    // The index lists four books. Foreign has no folder, so no book.json is written for it.
    writeFile(root / "groupwise.json", R"({"user": "tester", "addressBooks": [
        {"name": "System", "objType": 2, "folder": "System"},
        {"name": "Frequent", "objType": 1, "folder": "Frequent"},
        {"name": "Team", "objType": 1, "folder": "Team"},
        {"name": "Foreign", "objType": 0}]})");
    for (const char* book : {"System", "Frequent", "Team"}) {
      const auto it = books_.find(book);
      // A book with no entries still gets a book.json with an empty entries array.
      writeFile(root / book / "book.json", json{{"entries", it == books_.end() ? json::array() : it->second}}.dump(1));
    }
    for (const auto& [name, bytes] : files_) writeFile(root / name, bytes);
  }

 private:
  std::map<std::string, json> books_;
  std::map<std::string, std::string> files_;
  int pictures_ = 0;
};

class GroupwiseRun : public PhoneBookJobTest {
 protected:
  // Every GroupwiseRun job starts with Defaults.groupwise set to 1 and the GroupWise store
  // variable; the base class adds the destination keys.
  GroupwiseRun() : PhoneBookJobTest({{"Defaults.groupwise", "1"}}, groupwise::kGroupwiseStoreVariable) {}

  // Whether the run ended without errors.
  bool Run() {
    // Each run writes the current store and marks the log. Initialisation happens once per job:
    // FGroupwiseReady stays set between runs, so later runs go straight to SyncGroupwise. A failed
    // initialisation fails the test and makes Run return false without syncing.
    store.Write(job->store());
    job->MarkLog();
    if (!job->job().FGroupwiseReady) job->job().FGroupwiseReady = sources::InitGroupwise(job->job());
    EXPECT_TRUE(job->job().FGroupwiseReady);
    return job->job().FGroupwiseReady && sources::SyncGroupwise(job->job());
  }
  std::string Snapshot() {
    // Pictures enter as an md5 on PostgreSQL and as hex on TurboDB, so two snapshots differ
    // whenever any image bytes differ.
    const std::string image = GetParam() ? "coalesce(md5(image), '')" : "coalesce(hex(image), '')";
    // PostgreSQL orders the rows inside string_agg, and TurboDB sorts the subquery before
    // group_concat, so each snapshot lists rows in a stable order.
    const std::string agg = GetParam() ? "string_agg(r, E'\\n' order by r)" : "group_concat(r, char(10))";
    return Scalar("select " + agg + " from (select coalesce(info3, '') || '|' || coalesce(name, '') || '|' || "
                  "coalesce(buero, '') || '|' || coalesce(buero_nr, '') || '|' || coalesce(mobil_nr, '') || '|' || " +
                  image + " as r from " + Table() + (GetParam() ? "" : " order by r") + ") t");
  }

  GroupwiseStore store;
};

TEST_P(GroupwiseRun, SynchronisesBooksAgainWithoutChangesAndDeletesWhenAsked) {
  const PictureFormat formats[] = {PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::Bmp, PictureFormat::Gif};
  // 200 entries. Every fifth (40) goes to Frequent and the other 160 to System. Odd n gets objType
  // 1 and even n gets 3. Every third (66) gets a 48x48 picture in the format picked by n % 4.
  for (unsigned n = 1; n <= 200; ++n) {
    const std::string number = std::to_string(n);
    store.Add(n % 5 == 0 ? "Frequent" : "System", "Person " + number,
              {{kSurname, "Name" + number}, {kGiven, "First" + number}, {kOffice, "030 " + std::to_string(100000 + n)},
               {kMobile, "+49 171 " + std::to_string(4000000 + n)}, {kCompany, "Company"}},
              n % 2 ? 1 : 3, n % 3 == 0 ? PictureBytes(formats[n % 4], 48, 48, n) : "");
  }
  // Frequent is read as the second archive after System, as the logged counts of 160 and 40 show.
  Settings({{"Groupwise.folder_count", "1"}, {"Groupwise.folder0", "Frequent"}});
  Run();
  EXPECT_TRUE(job->Logged("(inf): Addressbook System 160 entries"));
  EXPECT_TRUE(job->Logged("(ext): Contacts processed in Archive 1: 160"));
  EXPECT_TRUE(job->Logged("(ext): Contacts processed in Archive 2: 40"));
  EXPECT_TRUE(job->Logged("(inf): Ready. Total 200"));
  EXPECT_TRUE(job->Errors().empty()) << job->Errors().front();
  EXPECT_EQ(Count(), "200");
  EXPECT_EQ(Count("image is not null"), "66");
  // Entry 7: the key joins the mobile number, the office number and the display name with "/", and
  // buero_nr keeps the office digits without the space.
  EXPECT_EQ(Row("name || '|' || buero_nr", "info3 = '+49 171 4000007/030 100007/Person 7'"), "Name7|030100007");
  // A second run over the same store must leave every row and picture unchanged.
  const std::string first = Snapshot();
  Run();
  EXPECT_EQ(Snapshot(), first);

  // Without the delete switch a removed entry stays; with it, every record not produced goes, whatever wrote it.
  store.Clear("Frequent");
  Run();
  EXPECT_TRUE(job->Logged("(inf): Deleting no more existings is off"));
  EXPECT_EQ(Count(), "200");
  // Only with Groupwise.delete set does the run remove the 40 Frequent records that the emptied
  // book no longer produces, which leaves 160.
  Settings({{"Groupwise.folder_count", "1"}, {"Groupwise.folder0", "Frequent"}, {"Groupwise.delete", "1"}});
  Run();
  EXPECT_EQ(Count(), "160");
}

TEST_P(GroupwiseRun, KeysFieldsAndEntriesThatAreNotCopied) {
  store.Add("System", "Same Name", {{kSurname, "First"}});
  // The second entry with this key overwrites the first, so name ends up as "Second".
  store.Add("System", "Same Name", {{kSurname, "Second"}});  // same key "/Same Name": updates the record
  // Without a surname the display name becomes the name, and the given name still fills vorname.
  store.Add("System", "No Surname", {{kGiven, "Given"}});
  // An objType 2 entry is not copied, and neither is the following entry, whose display name is
  // only blanks.
  store.Add("System", "A Group", {}, 2);
  store.Add("System", "   ", {{kSurname, "Blank"}});
  // The key holds the last mobile number and both office numbers. The office and mobile columns
  // keep the last value of each, 333 and 444.
  store.Add("System", "Two Offices", {{kOffice, "111"}, {kMobile, "222"}, {kOffice, "333"}, {kMobile, "444"}});
  store.Add("Team", "Team Member", {{kSurname, "Member"}, {kOffice, "030 12"}});
  // Team is listed twice, so it becomes archives 2 and 3 after System. AKZ 0 puts a leading 0 on
  // the office number, as both office columns show.
  Settings({{"Groupwise.folder_count", "2"}, {"Groupwise.folder0", "Team"}, {"Groupwise.folder1", "Team"},
            {"Defaults.AKZ", "0"}});
  Run();
  EXPECT_EQ(Row("name", "info3 = '/Same Name'"), "Second");
  EXPECT_EQ(Row("name || '|' || vorname", "info3 = '/No Surname'"), "No Surname|Given");
  EXPECT_EQ(Count("name = 'Blank'"), "0");
  EXPECT_EQ(Count("info3 = '/A Group'"), "0");
  EXPECT_EQ(Row("buero || '|' || mobil", "info3 = '444/111/333/Two Offices'"), "333|444");
  // A book named twice is read twice; its entries are updated in place the second time.
  EXPECT_TRUE(job->Logged("(ext): Contacts processed in Archive 3: 1"));
  EXPECT_EQ(Row("buero || '|' || buero_nr", "info3 = '/030 12/Team Member'"), "0030 12|003012");
  // Four records: Same Name, No Surname, Two Offices and Team Member. The duplicate, the group and
  // the blank name add none.
  EXPECT_EQ(Count(), "4");
}

// A book named twice is read twice, the second time as the first: a record the destination refused the
// first time is refused again for the same reason (not edited as if it had been stored).
TEST_P(GroupwiseRun, ABookNamedTwiceMeetsARefusedRecordTheSameWayTwice) {
  store.Add("Team", "Refused Member", {{kSurname, "Refused"}});
  store.Add("Team", "Kept Member", {{kSurname, "Kept"}});
  // Because Team is listed twice, each of the two refused entries reaches the destination twice:
  // four refusals in all.
  store.Add("Team", "Refused Member", {{kSurname, "Refused"}});  // the same key within the book
  RefuseName("Refused");
  // Groupwise.global 0 leaves System out, so only the two Team readings count. Delete is on, so
  // the run must also report that it skipped the deletion.
  Settings({{"Groupwise.global", "0"}, {"Groupwise.folder_count", "2"}, {"Groupwise.folder0", "Team"},
            {"Groupwise.folder1", "Team"}, {"Groupwise.delete", "1"}});
  EXPECT_FALSE(Run());
  const std::vector<std::string> errors = job->Errors();
  // Four refusals, plus one line saying the deletion was skipped.
  ASSERT_EQ(errors.size(), 5u) << ::testing::PrintToString(errors);
  for (std::size_t i = 0; i < 4; ++i) {  // the refusal, at every reading of the entry
    EXPECT_NE(errors[i].find("_refuses"), std::string::npos) << errors[i];
    EXPECT_EQ(errors[i].find("Cannot identify"), std::string::npos) << errors[i];
  }
  EXPECT_NE(errors.back().find("Deleting no more existing records was left out"), std::string::npos);
  // Only Kept is stored, so the single-row query returns it.
  EXPECT_EQ(Scalar("select name from " + Table()), "Kept");
}

TEST_P(GroupwiseRun, ThumbnailThatDisappearedKeepsThePicture) {
  // The first run stores the picture. The second run's entry has no thumbnail, yet the stored
  // picture must keep the same bytes.
  store.Add("System", "Pictured", {{kSurname, "P"}}, 1, PictureBytes(PictureFormat::Jpeg, 32, 32, 1));
  Run();
  const std::string picture = Row(GetParam() ? "md5(image)" : "hex(image)", "name = 'P'");
  ASSERT_NE(picture, "<NULL>");
  store.Clear("System");
  store.Add("System", "Pictured", {{kSurname, "P"}});
  Run();
  EXPECT_EQ(Row(GetParam() ? "md5(image)" : "hex(image)", "name = 'P'"), picture);
}

TEST_P(GroupwiseRun, DamagedBookDeletesNothing) {
  store.Add("System", "One", {{kSurname, "One"}});
  store.Add("Team", "Two", {{kSurname, "Two"}});
  Settings({{"Groupwise.folder_count", "1"}, {"Groupwise.folder0", "Team"}, {"Groupwise.delete", "1"}});
  Run();
  ASSERT_EQ(Count(), "2");
  // The store is written as before, and then Team's book.json is replaced by one whose objType is
  // a string, so reading that book fails.
  store.Write(job->store());
  writeFile(job->store() / "Team/book.json", R"({"entries": [{"objType": "one"}]})");
  job->MarkLog();
  // SyncGroupwise is called directly because Run would write the store again over the damaged
  // book. With delete on, the failed book must stop the deletion and keep both records.
  sources::SyncGroupwise(job->job());
  EXPECT_FALSE(job->Errors().empty());
  EXPECT_NE(job->Errors().back().find("Deleting no more existing records was left out"), std::string::npos)
      << job->Errors().back();
  EXPECT_EQ(Count(), "2");
}

// The PostgreSQL server killed while the run writes (after the 20th of 60 entries), with the deletion on: the
// run stops at the first failure that says so, with one line for the job run to log, and deletes nothing.
TEST(GroupwiseRunLostServer, StopsAtTheFirstFailureWithTheLineThatNamesTheServer) {
  PrivatePostgres server;
  GroupwareJob job({{"Defaults.groupwise", "1"}, {"Defaults.log", "1"}, {"Defaults.AKZ", ""},
                    {"Defaults.DESTINATION_postgres", "1"}, {"Ziel.TableName", "phone"}, {"Groupwise.delete", "1"},
                    {"Groupwise.global", "1"}},
                   groupwise::kGroupwiseStoreVariable);
  PgTestDatabase& database = job.UsePostgres(server.settings());
  ASSERT_TRUE(phonebook::PhoneBookTables(*job.job().Data.PSQLDatabase1, [](const std::string&, const std::string&) {})
                  .EnsurePhoneBookTable("phone"));
  // A record the run did not write. A finished run with delete on would remove it, so its survival
  // shows that the stopped run deleted nothing.
  database.exec("insert into phone (name, info3) values ('Stranger', 'OTHER')");
  GroupwiseStore store;
  for (int n = 1; n <= 60; ++n) store.Add("System", "Person " + std::to_string(n), {{kSurname, "Name" + std::to_string(n)}});
  store.Write(job.store());
  job.job().FGroupwiseReady = sources::InitGroupwise(job.job());
  ASSERT_TRUE(job.job().FGroupwiseReady);
  job.MarkLog();
  // The kill comes at the 20th pending-messages call, while the 60 entries are being written.
  ExpectTheRunToStopAtTheLostServer(job, server, 20, [&] { sources::SyncGroupwise(job.job()); });
  EXPECT_EQ(database.scalar("select count(*) from phone where name = 'Stranger'"), "1");
}

// Each GroupwiseRun test runs twice, named Postgres (true) and TurboDb (false).
INSTANTIATE_TEST_SUITE_P(Destinations, GroupwiseRun, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Postgres" : "TurboDb"; });

TEST(GroupwiseInit, FailedLoginIsLoggedAndALaterOpeningLogsInAgain) {
  GroupwareJob job({{"Defaults.groupwise", "1"}, {"Defaults.DESTINATION_TurboDB", "1"}, {"Defaults.log", "1"},
                    {"Groupwise.User", "intruder"}, {"Groupwise.Passwort", "Secret99"}},
                   groupwise::kGroupwiseStoreVariable);
  // An empty store: the index and three books without entries.
  GroupwiseStore().Write(job.store());
  job.MarkLog();
  // A login as an unknown user fails with two err lines, a general one and one that names the
  // user.
  EXPECT_FALSE(sources::InitGroupwise(job.job()));
  ASSERT_EQ(job.Errors().size(), 2u);
  EXPECT_EQ(job.Errors()[0], "Init Groupwise error");
  EXPECT_NE(job.Errors()[1].find("\"intruder\" is not known"), std::string::npos) << job.Errors()[1];
  // The password from the job file must appear in no logged line.
  for (const auto& line : job.LogSinceMark()) EXPECT_EQ(line.find("Secret99"), std::string::npos) << line;
  // The rewritten job file names a known user and multilogin, and a second InitGroupwise on the
  // same job logs in with them.
  job.Rewrite({{"Defaults.groupwise", "1"}, {"Defaults.DESTINATION_TurboDB", "1"}, {"Defaults.log", "1"},
               {"Groupwise.User", "tester"}, {"Groupwise.multilogin", "1"}});
  job.MarkLog();
  EXPECT_TRUE(sources::InitGroupwise(job.job()));
  EXPECT_TRUE(job.Logged("(inf): Init Groupwise success"));
  EXPECT_TRUE(job.job().Data.FGroupwiseAccount->multiLoginAddressBookSupport());
}

TEST(GroupwiseInit, WithoutAStoreTheErrorSaysWhatIsMissing) {
  GroupwareJob job({{"Defaults.groupwise", "1"}, {"Defaults.DESTINATION_TurboDB", "1"}, {"Defaults.log", "1"}},
                   groupwise::kGroupwiseStoreVariable);
  ::unsetenv(groupwise::kGroupwiseStoreVariable);
  job.MarkLog();
  EXPECT_FALSE(sources::InitGroupwise(job.job()));
  ASSERT_EQ(job.Errors().size(), 2u);
  EXPECT_NE(job.Errors()[1].find("HARVELO_GROUPWISE_STORE"), std::string::npos) << job.Errors()[1];
}

}  // namespace
}  // namespace harvelo::test
