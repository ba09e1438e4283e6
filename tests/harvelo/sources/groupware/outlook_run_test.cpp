// The Outlook run into outlook_shared on PostgreSQL: a generated store of a few hundred contacts with
// pictures, a second run that gives the same table, the failures that leave the table as it was, and the
// picture rules.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "groupware_fixture.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "harvelo/sources/outlook/outlook_source.h"
#include "common/registry/registry_store.h"
#include "platform/outlook/outlook_factory.h"
#include "platform/outlook/outlook_objects.h"
#include "platform/outlook/security_manager.h"
#include "test_env.h"
#include "test_files.h"

namespace harvelo::test {
namespace {

using nlohmann::json;

// Store id of the single store, written into store.json and given as storeID0 and storeID1, so
// both configured folders are looked up in this one store.
constexpr const char* kStoreId = "00AA01";
constexpr const char* kContacts = "00F001";
// The Suppliers folder id; the folder-not-found test replaces it in the settings by "00DEAD",
// which the written store does not hold.
constexpr const char* kSuppliers = "00F002";

// Builds "C0" followed by n as six upper-case hex digits, e.g. 26 gives "C000001A". Add and the
// empty-row test both derive contact ids through this function, so their ids agree.
std::string EntryId(unsigned n) {
  char text[16];
  std::snprintf(text, sizeof text, "C0%06X", n);
  return text;
}

// A profile with one store: folders Contacts and Suppliers (and a mail folder), contacts added by the test.
class OutlookStore {
 public:
  // Numbers contacts with one counter across all folders, so entry ids are unique in the whole
  // store. Attachment names are listed in the contact and their bytes kept under
  // "<entryId>/<name>" for Write. The returned reference points into the folder's array and may
  // not survive a later Add to the same folder.
  json& Add(const std::string& folder, json properties, std::map<std::string, std::string> attachments = {}) {
    // Pre-increment makes the first contact "C0000001", which is EntryId(1) in
    // ContactsWithoutAnyPropertyGiveEmptyRows.
    json contact = {{"entryId", EntryId(++count_)}, {"properties", std::move(properties)}};
    if (!attachments.empty()) {
      contact["attachments"] = json::array();
      for (const auto& [name, bytes] : attachments) {
        contact["attachments"].push_back(name);
        files_[EntryId(count_) + "/" + name] = bytes;
      }
    }
    // operator[] creates the folder on first use; a folder never added to is written with an empty
    // items array by Write.
    auto& items = folders_[folder];
    items.push_back(std::move(contact));
    return items.back();
  }
  // Deletes the whole root first, so a rewrite between runs leaves no attachment files of contacts
  // added before. profile.json names the profile "Outlook", which LogsOnOnceAndKeepsTheSession
  // relies on when it asks for "Another".
  void Write(const std::filesystem::path& root) const {
    std::filesystem::remove_all(root);
    writeFile(root / "profile.json", R"({"profile": "Outlook", "stores": ["mailbox"]})");
    // Inbox is written without defaultItemType or items; only the two contact folders get type 2
    // and the contacts added so far.
    const auto folder = [this](const char* id, const char* name) {
      const auto it = folders_.find(id);
      return json{{"entryId", id}, {"name", name}, {"defaultItemType", 2},
                  {"items", it == folders_.end() ? json::array() : it->second}};
    };
    const json store = {{"storeId", kStoreId},
                        {"entryId", "00E000"},
                        {"name", "Mailbox"},
                        {"folders", {{{"entryId", "00E001"}, {"name", "Inbox"}}, folder(kContacts, "Contacts"),
                                     folder(kSuppliers, "Suppliers")}}};
    writeFile(root / "mailbox/store.json", store.dump(1));
    // Attachment bytes land under mailbox/attachments/<entryId>/<name>, the keys built in Add.
    for (const auto& [name, bytes] : files_) writeFile(root / "mailbox/attachments" / name, bytes);
  }

 private:
  // Count of all contacts added, across folders; the last id handed out is EntryId(count_).
  unsigned count_ = 0;
  std::map<std::string, json> folders_;
  std::map<std::string, std::string> files_;
};

// Only folder_count changes with the argument; the keys for folders 0 and 1 are always present, so
// 0 reads no folder and 1 reads only Contacts.
std::map<std::string, std::string> OutlookSettings(int folders = 2) {
  std::map<std::string, std::string> settings{{"Defaults.outlook", "1"},
                                              {"Defaults.DESTINATION_postgres", "1"},
                                              {"Defaults.log", "1"},
                                              {"OutlookShared.picture", "1"},
                                              {"OutlookShared.folder_count", std::to_string(folders)},
                                              {"OutlookShared.folder0", "Contacts"},
                                              {"OutlookShared.entryID0", kContacts},
                                              {"OutlookShared.storeID0", kStoreId},
                                              {"OutlookShared.folder1", "Suppliers"},
                                              {"OutlookShared.entryID1", kSuppliers},
                                              {"OutlookShared.storeID1", kStoreId}};
  return settings;
}

class OutlookRun : public ::testing::Test {
 protected:
  // Each test gets a fresh job on PostgreSQL and an existing outlook_shared table before the first
  // run; messages from creating the table are discarded.
  void SetUp() override {
    HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
    job = std::make_unique<GroupwareJob>(OutlookSettings(), outlook::kOutlookStoreVariable);
    job->UsePostgres();
    phonebook::PhoneBookTables tables(*job->job().Data.PSQLDatabase1, [](const std::string&, const std::string&) {});
    ASSERT_TRUE(tables.EnsureOutlookTable("outlook_shared", *job->job().Data.PSQLDatabase1));
  }

  // Writes the store again on each call, so contacts added or settings rewritten between runs are
  // seen. MarkLog comes before InitOutlook, so Logged and Errors cover only this run; the ASSERT
  // returns from Run before syncing if Init failed.
  void Run() {
    store.Write(job->store());
    job->MarkLog();
    job->job().FOutlookReady = sources::InitOutlook(job->job());
    ASSERT_TRUE(job->job().FOutlookReady);
    sources::SyncOutlook(job->job());
  }

  // One line per row ordered by uid, with the picture as its md5, so comparing two snapshots also
  // checks the row ids and the picture bytes.
  std::string Snapshot() {
    return job->PgScalar(
        "select string_agg(concat_ws('|', uid, person, name, vorname, ort, firma, email, geschaeft_no, geschaeft_kpx, "
        "mobil_no, mobil_kpx, isdn_no, isdn_kpx, sekretariat_no, entry, store, folder_entry, md5(image)), E'\\n' "
        "order by uid) from outlook_shared");
  }

  std::unique_ptr<GroupwareJob> job;
  OutlookStore store;
};

TEST_F(OutlookRun, FillsTheTableAndASecondRunGivesTheSameRows) {
  const PictureFormat formats[] = {PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::Bmp, PictureFormat::Gif};
  // 300 contacts: every third gets a picture (100 images), every tenth goes to Suppliers (30
  // rows), the format cycles with n % 4 and the width runs from 40 to 89.
  for (unsigned n = 1; n <= 300; ++n) {
    std::map<std::string, std::string> attachments;
    if (n % 3 == 0) attachments["ContactPicture.jpg"] = PictureBytes(formats[n % 4], 40 + n % 50, 60, n);
    store.Add(n % 10 == 0 ? kSuppliers : kContacts,
              {{"FirstName", "First" + std::to_string(n)},
               {"LastName", "Name" + std::to_string(n)},
               {"CompanyName", "Company " + std::to_string(n % 7)},
               {"BusinessTelephoneNumber", "030 " + std::to_string(100000 + n)},
               {"MobileTelephoneNumber", "+49 171 " + std::to_string(2000000 + n)},
               {"ISDNNumber", n % 2 ? "(30) 7777" : ""}},
              attachments);
  }
  Run();
  EXPECT_TRUE(job->Logged("(inf): Ready. Total 300"));
  EXPECT_TRUE(job->Errors().empty()) << job->Errors().front();
  EXPECT_EQ(job->PgScalar("select count(*) from outlook_shared"), "300");
  EXPECT_EQ(job->PgScalar("select count(*) from outlook_shared where image is not null"), "100");
  EXPECT_EQ(job->PgScalar("select count(*) from outlook_shared where folder_entry = '" + std::string(kSuppliers) + "'"),
            "30");
  EXPECT_EQ(job->PgScalar("select min(uid) from outlook_shared"), "1");
  // For n = 1: person "Name1, First1", geschaeft_kpx the digits of "030 100001", isdn_kpx taken
  // from the same row because n is odd and has "(30) 7777", email and merker empty.
  EXPECT_EQ(job->PgScalar("select concat_ws('|', person, geschaeft_kpx, isdn_kpx, email, merker) from outlook_shared "
                          "where name = 'Name1'"),
            "Name1, First1|030100001|" + job->PgScalar("select isdn_kpx from outlook_shared where name = 'Name1'") + "||");
  EXPECT_NE(job->PgScalar("select isdn_kpx from outlook_shared where name = 'Name1'"), "");
  const std::string first = Snapshot();
  Run();
  EXPECT_EQ(Snapshot(), first);  // emptied and refilled: the same rows, the row ids from 1 again
}

TEST_F(OutlookRun, FolderThatIsNotFoundLeavesTheTableAsItWas) {
  // The first run succeeds with this single contact; the second must fail before "New" replaces
  // anything.
  store.Add(kContacts, {{"LastName", "Kept"}});
  Run();
  ASSERT_EQ(job->PgScalar("select count(*) from outlook_shared"), "1");
  store.Add(kContacts, {{"LastName", "New"}});
  // Same settings, but folder1 names an id the store does not hold, so Suppliers cannot be found.
  job->Rewrite([] {
    auto settings = OutlookSettings();
    settings["OutlookShared.entryID1"] = "00DEAD";
    return settings;
  }());
  Run();
  EXPECT_TRUE(job->Logged("(err): Error in Outlook Public Reload"));
  EXPECT_FALSE(job->Logged("(inf): Ready. Total 2"));
  // Three errors: the missing folder, the notice that nothing was replaced, and one more line
  // checked only by count.
  ASSERT_EQ(job->Errors().size(), 3u);
  EXPECT_NE(job->Errors()[0].find("Folder \"Suppliers\" was not found"), std::string::npos) << job->Errors()[0];
  EXPECT_NE(job->Errors()[1].find("Nothing in outlook_shared was replaced"), std::string::npos) << job->Errors()[1];
  EXPECT_EQ(job->PgScalar("select string_agg(name, ',') from outlook_shared"), "Kept");
}

TEST_F(OutlookRun, NoFoldersEmptiesTheTable) {
  store.Add(kContacts, {{"LastName", "Gone"}});
  Run();
  // folder_count 0: a run reading no folder is a successful run of 0 contacts and empties the
  // table.
  job->Rewrite(OutlookSettings(0));
  Run();
  EXPECT_TRUE(job->Logged("(inf): Ready. Total 0"));
  EXPECT_EQ(job->PgScalar("select count(*) from outlook_shared"), "0");
}

TEST_F(OutlookRun, PictureRules) {
  const std::string photo = PictureBytes(PictureFormat::Png, 30, 30, 1);
  // std::map orders "ContactPhoto" before "ContactPicture.jpg", so the PNG is the later
  // attachment.
  store.Add(kContacts, {{"LastName", "Two"}},
            {{"ContactPhoto", PictureBytes(PictureFormat::Jpeg, 20, 20, 2)}, {"ContactPicture.jpg", photo}});
  store.Add(kContacts, {{"LastName", "OtherName"}}, {{"photo.jpg", photo}});
  // 10000 x 10000 is 100 megapixels, over the 50 megapixel limit: the first expected error, and no
  // picture for this row.
  store.Add(kContacts, {{"LastName", "Huge"}}, {{"ContactPicture.jpg", HugePngHeader(10000, 10000)}});
  // Only the first 60 bytes of a PNG: the second error switches pictures off, so "After" gets none
  // although its picture is whole.
  store.Add(kContacts, {{"LastName", "Damaged"}}, {{"ContactPicture.jpg", photo.substr(0, 60)}});
  store.Add(kContacts, {{"LastName", "After"}}, {{"ContactPicture.jpg", photo}});
  Run();
  EXPECT_TRUE(job->Logged("(inf): Ready. Total 5"));
  // The later of two picture attachments wins; other attachment names are no pictures.
  EXPECT_NE(job->PgScalar("select image is not null from outlook_shared where name = 'Two'"), "f");
  EXPECT_EQ(job->PgScalar("select image is null from outlook_shared where name = 'OtherName'"), "t");
  const auto errors = job->Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("has 10000 x 10000 pixels, more than the 50 megapixels"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find(" 1 - Switching Picture import off"), std::string::npos) << errors[1];
  // A damaged picture switches pictures off for the following contacts; the rows stay.
  EXPECT_EQ(job->PgScalar("select count(*) from outlook_shared where image is null"), "4");
  EXPECT_EQ(job->PgScalar("select count(*) from outlook_shared"), "5");
}

TEST_F(OutlookRun, ContactsWithoutAnyPropertyGiveEmptyRows) {
  store.Add(kContacts, json::object());
  Run();
  EXPECT_TRUE(job->Errors().empty());
  // concat_ws skips NULLs, so four separators before the entry id mean the four fields hold empty
  // texts, not NULL; the entry is EntryId(1) because this is the store's first contact.
  EXPECT_EQ(job->PgScalar("select concat_ws('|', person, name, geschaeft_no, geschaeft_kpx, entry) from outlook_shared"),
            "||||" + EntryId(1));
}

// The PostgreSQL server killed while the run writes (after the 20th of 60 contacts): the run stops at the
// first failure that says so, with one line for the job run to log; the table keeps the rows it had.
TEST(OutlookRunLostServer, StopsAtTheFirstFailureWithTheLineThatNamesTheServer) {
  // A server of the test's own, so it can be killed during the run without touching the shared
  // one.
  PrivatePostgres server;
  GroupwareJob job(OutlookSettings(1), outlook::kOutlookStoreVariable);
  PgTestDatabase& database = job.UsePostgres(server.settings());
  ASSERT_TRUE(phonebook::PhoneBookTables(*job.job().Data.PSQLDatabase1, [](const std::string&, const std::string&) {})
                  .EnsureOutlookTable("outlook_shared", *job.job().Data.PSQLDatabase1));
  // The row that must survive the lost server; the run replaces the table only after a complete
  // read and write.
  database.exec("insert into outlook_shared (person) values ('Kept')");
  OutlookStore store;
  for (int n = 1; n <= 60; ++n) store.Add(kContacts, {{"LastName", "Name" + std::to_string(n)}});
  store.Write(job.store());
  job.job().FOutlookReady = sources::InitOutlook(job.job());
  ASSERT_TRUE(job.job().FOutlookReady);
  // Marked after Init, so only the lines of the sync are checked.
  job.MarkLog();
  // The server is killed after the 20th of the 60 contacts.
  ExpectTheRunToStopAtTheLostServer(job, server, 20, [&] { sources::SyncOutlook(job.job()); });
  EXPECT_EQ(database.scalar("select string_agg(person, ',') from outlook_shared"), "Kept");
}

// The variable is unset after the job is built, so InitOutlook finds no store path and must fail
// with exactly the one line checked below.
TEST(OutlookInit, WithoutAStoreOutlookIsNotThere) {
  GroupwareJob job({{"Defaults.outlook", "1"}, {"Defaults.DESTINATION_postgres", "1"}, {"Defaults.log", "1"}},
                   outlook::kOutlookStoreVariable);
  ::unsetenv(outlook::kOutlookStoreVariable);
  job.MarkLog();
  EXPECT_FALSE(sources::InitOutlook(job.job()));
  // As on a machine without Outlook, but the log says why.
  EXPECT_EQ(job.Errors(), std::vector<std::string>{"Outlook is not installed: the store variable "
                                                   "HARVELO_OUTLOOK_STORE is not set (docs/groupware-stores.md)"});
  EXPECT_EQ(job.ui().Text(engine::Control::Label1), "Outlook");
}

// The first Init fails because profile.json holds only "Outlook"; after the rewrite the 32 bit
// path is taken, as no bitness is set in the registry.
TEST(OutlookInit, LogsOnOnceAndKeepsTheSession) {
  GroupwareJob job({{"Defaults.outlook", "1"}, {"Defaults.DESTINATION_postgres", "1"}, {"Defaults.log", "1"},
                    {"OutlookShared.Profile", "Another"}},
                   outlook::kOutlookStoreVariable);
  OutlookStore().Write(job.store());
  job.MarkLog();
  EXPECT_FALSE(sources::InitOutlook(job.job()));  // the store holds the profile "Outlook"
  ASSERT_EQ(job.Errors().size(), 1u);
  EXPECT_NE(job.Errors()[0].find("\"Another\" does not exist"), std::string::npos);
  job.Rewrite({{"Defaults.outlook", "1"}, {"Defaults.DESTINATION_postgres", "1"}, {"Defaults.log", "1"}});
  job.MarkLog();
  EXPECT_TRUE(sources::InitOutlook(job.job()));
  EXPECT_TRUE(job.Logged("(inf): Trying to Init Oulook 32 bit"));
  EXPECT_TRUE(job.Logged("(inf): Outlook Init success"));
  job.MarkLog();
  EXPECT_TRUE(sources::InitOutlook(job.job()));  // the session of the last opening is still usable
  // The third Init reuses the open session and writes nothing to the log.
  EXPECT_TRUE(job.LogSinceMark().empty());
}

TEST(OutlookClose, TheSecurityManagerOfA64BitOutlookIsDisconnectedAndOutlookReleased) {
  GroupwareJob job({{"Defaults.outlook", "1"}, {"Defaults.DESTINATION_postgres", "1"}, {"Defaults.log", "1"}},
                   outlook::kOutlookStoreVariable);
  OutlookStore().Write(job.store());
  ASSERT_TRUE(job.job().FLocationRegistry);
  // Bitness "x64" under the Office 16.0 key selects the 64 bit path, which also connects a
  // security manager.
  job.job().FLocationRegistry->writeString("SOFTWARE\\Microsoft\\Office\\16.0\\Outlook", "bitness", "x64");
  ASSERT_TRUE(sources::InitOutlook(job.job()));
  EXPECT_TRUE(job.Logged("(inf): Trying to Init Oulook 64 bit"));
  engine::OpenComponents& data = job.job().Data;
  // A copy of the manager handle is kept, so connected() can still be asked after ReleaseOutlook.
  const auto manager = data.OlSecurityManager1;
  ASSERT_TRUE(manager && manager->connected());
  // Observes the namespace without owning it; it expires only once every owner has let it go.
  const std::weak_ptr<outlook::Namespace> mapi = data.FOutlookNamespace;
  // The folder is dropped first, so the expiry checked below depends on what ReleaseOutlook
  // releases.
  data.FOutlookFolder.reset();

  sources::ReleaseOutlook(job.job());
  EXPECT_FALSE(manager->connected());
  EXPECT_EQ(data.FOutlookApp, nullptr);
  EXPECT_TRUE(mapi.expired());
}

}  // namespace
}  // namespace harvelo::test
