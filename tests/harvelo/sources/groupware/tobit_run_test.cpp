// The Tobit David run into the standard phone book on PostgreSQL and TurboDB: a generated store of a few
// hundred entries with pictures, a second run that changes nothing, the backwards check and the emptying,
// the field and number rules, and bad input that must neither leave the working folder nor cost records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "groupware_fixture.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "harvelo/sources/tobit/tobit_source.h"
#include "platform/tobit/tobit_factory.h"
#include "test_env.h"
#include "test_files.h"

namespace harvelo::test {
namespace {

using nlohmann::json;

// Archives GLOBAL (global address book), PERSONAL (personal address book) and EXTRA (named by folder0).
class TobitStore {
 public:
  json& Add(const std::string& archive, int id, json fields, std::map<std::string, std::string> attachments = {}) {
    json entry = {{"id", id}, {"fields", std::move(fields)}};
    if (!attachments.empty()) {
      entry["attachments"] = json::array();
      for (const auto& [name, bytes] : attachments) {
        entry["attachments"].push_back(name);
        files_[Folder(archive) + "/attachments/" + std::to_string(id) + "/" + name] = bytes;
      }
    }
    auto& entries = archives_[archive];
    entries.push_back(std::move(entry));
    return entries.back();
  }
  void Remove(const std::string& archive, int id) {
    auto& entries = archives_[archive];
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if ((*it)["id"] == id) {
        entries.erase(it);
        return;
      }
    }
  }
  void Write(const std::filesystem::path& root) const {
    std::filesystem::remove_all(root);
    writeFile(root / "tobit.json", R"({"personal": "PERSONAL", "global": "GLOBAL", "archives": [
        {"id": "GLOBAL", "name": "Global", "folder": "global"},
        {"id": "PERSONAL", "name": "Personal", "folder": "personal"},
        {"id": "EXTRA", "name": "Extra", "folder": "extra", "fullPath": "\\\\david\\\\archive\\\\extra"}]})");
    for (const char* archive : {"GLOBAL", "PERSONAL", "EXTRA"}) {
      const auto it = archives_.find(archive);
      const json entries = it == archives_.end() ? json::array() : it->second;
      writeFile(root / Folder(archive) / "archive.json", json{{"entries", entries}}.dump(1));
    }
    for (const auto& [name, bytes] : files_) writeFile(root / name, bytes);
  }
  // Replaces an archive file with the given text.
  static std::string Folder(const std::string& archive) {
    return archive == "GLOBAL" ? "global" : archive == "PERSONAL" ? "personal" : "extra";
  }

 private:
  std::map<std::string, json> archives_;
  std::map<std::string, std::string> files_;
};

json Person(unsigned n) {
  return {{"lastname", "Name" + std::to_string(n)},
          {"firstname", "First" + std::to_string(n)},
          {"company", "Company " + std::to_string(n % 9)},
          {"city", "Berlin"},
          {"phoneoffice", "030 " + std::to_string(100000 + n)},
          {"phonemobile", "+49 171 " + std::to_string(3000000 + n)},
          {"email", "p" + std::to_string(n) + "@example.org"}};
}

// One Tobit job into a fresh destination of the kind asked for.
class TobitRun : public PhoneBookJobTest {
 protected:
  TobitRun() : PhoneBookJobTest({{"Defaults.tobit", "1"}}, tobit::kTobitStoreVariable) {}

  // Whether the run ended without errors.
  bool Run() {
    store.Write(job->store());
    job->MarkLog();
    if (!job->job().FTobitReady) job->job().FTobitReady = sources::InitTobit(job->job());
    EXPECT_TRUE(job->job().FTobitReady);
    return job->job().FTobitReady && sources::SyncTobit(job->job());
  }

  std::string Snapshot() {
    const std::string hash = GetParam() ? "md5(image)" : "hex(image)";
    const std::string concat = GetParam() ? "concat_ws('|', " : "(";
    const std::string sep = GetParam() ? ", " : " || '|' || ";
    const std::string agg = GetParam() ? "string_agg(r, E'\\n' order by r)" : "group_concat(r, char(10))";
    std::string cols;
    for (const char* c : {"info3", "name", "vorname", "firma", "buero", "buero_nr", "mobil", "mobil_nr", "email"}) {
      cols += std::string(cols.empty() ? "" : sep) + (GetParam() ? std::string(c) : "coalesce(" + std::string(c) + ", '')");
    }
    cols += sep + (GetParam() ? hash : "coalesce(" + hash + ", '')");
    return Scalar("select " + agg + " from (select " + concat + cols + ") as r from " + Table() +
                  (GetParam() ? "" : " order by r") + ") t");
  }

  TobitStore store;
};

std::string Key(const std::string& archive, int id, bool postgres) {
  return archive + (postgres ? "\\\\" : "\\") + std::to_string(id);
}

TEST_P(TobitRun, SynchronisesAStoreAgainWithoutChangesAndChecksBackwards) {
  const PictureFormat formats[] = {PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::Bmp, PictureFormat::Gif};
  for (unsigned n = 1; n <= 250; ++n) {
    std::map<std::string, std::string> attachments;
    if (n % 4 == 1) {
      attachments["photo." + std::string(n % 8 == 1 ? "jpg" : "png")] = PictureBytes(formats[(n / 4) % 4], 50, 40 + n % 30, n);
    }
    store.Add("GLOBAL", static_cast<int>(n), Person(n), attachments);
  }
  Run();
  EXPECT_TRUE(job->Logged("(ext): Processing Tobit Archive: Global/2"));
  EXPECT_TRUE(job->Logged("(ext): Contacts processed in Archive 2: 250"));
  EXPECT_TRUE(job->Logged("(inf): Ready. Total 250"));
  EXPECT_TRUE(job->Errors().empty()) << job->Errors().front();
  EXPECT_EQ(Scalar("select count(*) from " + Table()), "250");
  EXPECT_EQ(Scalar("select count(*) from " + Table() + " where image is not null"), "63");
  EXPECT_EQ(Row("name", "info3 = '" + Key("GLOBAL", 17, GetParam()) + "'"), "Name17");
  EXPECT_EQ(Row("buero_nr", "name = 'Name17'"), "030100017");
  EXPECT_NE(Row("mobil_nr", "name = 'Name17'"), "");
  const std::string first = Snapshot();

  if (GetParam()) {
    // A record changed in the destination gets its values back, a NULL where the run writes an empty text too.
    EXPECT_EQ(Scalar("with u as (update phone set vorname = null, firma = 'Changed', standort = null "
                     "where name = 'Name17' returning 1) select count(*) from u"),
              "1");
  }
  Run();
  EXPECT_EQ(Snapshot(), first);
  EXPECT_EQ(Scalar("select count(*) from " + Table()), "250");
  if (GetParam()) {
    EXPECT_EQ(Row("count(*)", "standort = '' and name = 'Name17'"), "1");
  }

  store.Remove("GLOBAL", 5);
  store.Add("GLOBAL", 900, Person(900));
  Run();
  EXPECT_TRUE(job->Logged("(ext): Performing backwards check if records in source still exist"));
  EXPECT_EQ(Scalar("select count(*) from " + Table()), "250");
  EXPECT_EQ(Row("count(*)", "name = 'Name5'"), "0");
  EXPECT_EQ(Row("count(*)", "name = 'Name900'"), "1");
}

TEST_P(TobitRun, EmptyDestinationFirstAppendsEverything) {
  store.Add("GLOBAL", 1, Person(1));
  Run();
  Exec("insert into " + Table() + " (name, info3) values ('Other Source', 'X')");
  Settings({{"Tobit.empty", "1"}});
  EXPECT_TRUE(Run());
  EXPECT_TRUE(job->Logged("(inf): Destination will be emptied"));
  EXPECT_TRUE(job->Logged("(inf): Backwards check is switched off"));
  EXPECT_FALSE(job->Logged("(ext): Performing backwards check if records in source still exist"));
  EXPECT_EQ(Scalar("select count(*) from " + Table()), "1");  // the record of the other source is gone too
}

// With [Tobit] empty set the destination is replaced only after every archive was read to its end and every
// record written: after a failure it keeps every record it had, those of other sources too, and the run ends
// with errors.
TEST_P(TobitRun, EmptyingIsUndoneAfterAFailure) {
  for (int n = 1; n <= 3; ++n) store.Add("GLOBAL", n, Person(n));
  ASSERT_TRUE(Run());
  Exec("insert into " + Table() + " (name, info3) values ('Other Source', 'X')");
  const std::string before = Snapshot();
  store.Add("GLOBAL", 4, Person(4));
  {
    SCOPED_TRACE("an archive ID the store does not hold");
    Settings({{"Tobit.empty", "1"}, {"Tobit.folder_count", "1"}, {"Tobit.folder0", "EXTRAA"}});
    EXPECT_FALSE(Run());
    ASSERT_FALSE(job->Errors().empty());
    EXPECT_EQ(job->Errors().back(),
              "Nothing in the destination was replaced because archive 3 could not be read to its end; it keeps "
              "every record it had");
    EXPECT_EQ(Snapshot(), before);
  }
  {
    SCOPED_TRACE("a record the destination refuses");
    RefuseName("Name4");
    Settings({{"Tobit.empty", "1"}});
    EXPECT_FALSE(Run());
    const std::vector<std::string> errors = job->Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("refuse"), std::string::npos) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors.back().rfind("Nothing in the destination was replaced because ", 0), 0u) << errors.back();
    EXPECT_EQ(Snapshot(), before);
  }
}

// An entry with a NUL in a value is named and left out; the other entries are written, the backwards check is
// left out and the run ends with errors.
TEST_P(TobitRun, AnEntryWithANulIsNamedAndLeftOut) {
  store.Add("GLOBAL", 1, Person(1));
  store.Add("GLOBAL", 2, Person(2));
  store.Add("GLOBAL", 3, Person(3));
  ASSERT_TRUE(Run());
  store.Remove("GLOBAL", 3);
  store.Remove("GLOBAL", 1);
  store.Add("GLOBAL", 1, {{"lastname", "Name1"}, {"city", std::string("Ber\0lin", 7)}});
  EXPECT_FALSE(Run());
  EXPECT_EQ(job->Errors(),
            (std::vector<std::string>{
                "The entry GLOBAL\\1 of archive 2 was not written: the value of ort holds a NUL character",
                "The backwards check was left out because an entry could not be written; no record of the "
                "destination was deleted"}));
  EXPECT_EQ(Count(), "3");
  EXPECT_EQ(Row("ort", "name = 'Name1'"), "Berlin");  // as before
}

TEST_P(TobitRun, FieldAndNumberRules) {
  store.Add("GLOBAL", 1, {{"nachname", "Custom"}, {"lastname", "Property"}, {"firstname", "A\r\nB\nC"},
                          {"phoneoffice", "+49 30 1234"}, {"phoneprivate", "Home $030-777 12"},
                          {"phonemobile", "030 1234"}, {"department", "Dept"}, {"company", "Co"}});
  store.Add("PERSONAL", 1, {{"lastname", "Personal"}});
  store.Add("EXTRA", 7, {{"lastname", "Extra"}, {"phoneoffice", "030 55"}, {"phonemobile", "12"}});
  Settings({{"Tobit.folder_count", "1"}, {"Tobit.folder0", "extra"}, {"Defaults.AKZ", ""}, {"Tobit.a_name", "nachname"},
            {"Tobit.a_vorname", "firstname"}});
  Run();
  // Only the global archive (2) and the named one (3); the personal archive is off by default.
  EXPECT_TRUE(job->Logged("(ext): Contacts processed in Archive 2: 1"));
  EXPECT_TRUE(job->Logged("(ext): Processing Tobit Archive: \\\\david\\\\archive\\\\extra/3"));
  EXPECT_EQ(Row("count(*)", "name = 'Personal'"), "0");
  EXPECT_EQ(Row("vorname", "info3 = '" + Key("GLOBAL", 1, GetParam()) + "'"), "A B\nC");  // CR LF only
  EXPECT_EQ(Row("name", "info3 = '" + Key("GLOBAL", 1, GetParam()) + "'"), "Custom");
  EXPECT_EQ(Row("coalesce(standort, '') || '|' || abteilung || '|' || firma", "name = 'Custom'"), "|Dept|Co");
  const std::string dialled = Row("buero_nr", "name = 'Custom'");  // the dialable form of "+49 30 1234"
  EXPECT_FALSE(dialled.empty());
  EXPECT_EQ(dialled.find_first_not_of("0123456789"), std::string::npos) << dialled;
  EXPECT_EQ(Row("privat_nr", "name = 'Custom'"), "03077712");  // digits after the "$", AKZ empty
  EXPECT_EQ(Row("mobil || '|' || mobil_nr", "name = 'Custom'"), "030 1234|0301234");

  // A name the entry does not have falls back to the property (LastName).
  Settings({{"Tobit.a_name", "surname"}});
  Run();
  EXPECT_EQ(Row("name", "info3 = '" + Key("GLOBAL", 1, GetParam()) + "'"), "Property");

  // With AKZ "0", extern_id "0" and extern_ab 3 an office number gets one more 0; its KPX are the digits.
  Settings({{"Defaults.AKZ", "0"}, {"Tobit.folder_count", "1"}, {"Tobit.folder0", "EXTRA"}});
  Run();
  EXPECT_EQ(Row("buero || '|' || buero_nr || '|' || mobil", "name = 'Extra'"), "0030 55|003055|12");
}

TEST_P(TobitRun, PictureAttachments) {
  const std::string png = PictureBytes(PictureFormat::Png, 30, 20, 1);
  store.Add("GLOBAL", 1, Person(1), {{"a.jpg", PictureBytes(PictureFormat::Jpeg, 20, 20, 2)}, {"b.png", png}});
  store.Add("GLOBAL", 2, Person(2), {{"contract.pdf", "%PDF-1.4"}});
  store.Add("GLOBAL", 3, Person(3), {{"huge.png", HugePngHeader(12000, 9000)}});
  Run();
  EXPECT_NE(Row("image", "name = 'Name1'"), "<NULL>");
  EXPECT_EQ(Row("image", "name = 'Name2'"), "<NULL>");  // a PDF gives no picture
  EXPECT_EQ(Row("image", "name = 'Name3'"), "<NULL>");
  ASSERT_EQ(job->Errors().size(), 1u);
  EXPECT_NE(job->Errors()[0].find("has 12000 x 9000 pixels"), std::string::npos) << job->Errors()[0];
  // Copies under "<count in the archive>_<file name>", in the working folder of the run.
  EXPECT_TRUE(std::filesystem::exists(job->job().FWorkDir / "tobit" / "1_b.png"));
  EXPECT_TRUE(std::filesystem::exists(job->job().FWorkDir / "tobit" / "1_a.jpg"));
}

TEST_P(TobitRun, AttachmentNamesStayInTheWorkingFolder) {
  json& entry = store.Add("GLOBAL", 1, Person(1));
  entry["attachments"] = {"../../../escaped.png", "sub/dir/inner.png", std::string("nul\0.png", 8), ".."};
  const std::string png = PictureBytes(PictureFormat::Png, 10, 10, 1);
  store.Write(job->store());
  for (const char* name : {"escaped.png", "inner.png", "nul.png"}) writeFile(job->store() / "global/attachments/1" / name, png);
  job->MarkLog();
  job->job().FTobitReady = sources::InitTobit(job->job());
  sources::SyncTobit(job->job());
  EXPECT_TRUE(std::filesystem::exists(job->job().FWorkDir / "tobit" / "1_escaped.png"));
  EXPECT_TRUE(std::filesystem::exists(job->job().FWorkDir / "tobit" / "1_inner.png"));
  EXPECT_TRUE(std::filesystem::exists(job->job().FWorkDir / "tobit" / "1_nul.png"));
  EXPECT_FALSE(std::filesystem::exists(job->folder() / "escaped.png"));
  EXPECT_FALSE(std::filesystem::exists(job->job().FWorkDir / "escaped.png"));
  EXPECT_NE(Row("image", "name = 'Name1'"), "<NULL>");
  EXPECT_TRUE(job->Errors().empty());  // ".." has no picture type and is passed over
}

TEST_P(TobitRun, DamagedArchiveRemovesNothing) {
  for (int n = 1; n <= 3; ++n) store.Add("GLOBAL", n, Person(n));
  store.Add("EXTRA", 1, Person(10));
  Settings({{"Tobit.folder_count", "1"}, {"Tobit.folder0", "EXTRA"}});
  Run();
  ASSERT_EQ(Scalar("select count(*) from " + Table()), "4");
  store.Write(job->store());
  writeFile(job->store() / "extra/archive.json", R"({"entries": [{"id": 1}, )");
  job->MarkLog();
  sources::SyncTobit(job->job());
  const auto errors = job->Errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("archive.json is not valid JSON"), std::string::npos) << errors.front();
  EXPECT_NE(errors.back().find("The backwards check was left out because"), std::string::npos) << errors.back();
  EXPECT_EQ(Scalar("select count(*) from " + Table()), "4");
}

TEST_P(TobitRun, UnknownArchiveRemovesNothingAndEntriesWithoutFieldsAreStored) {
  store.Add("GLOBAL", 1, json::object());
  store.Add("GLOBAL", 2, Person(2));
  Run();
  EXPECT_EQ(Scalar("select count(*) from " + Table()), "2");
  EXPECT_EQ(Row("coalesce(name, '') || '|' || coalesce(buero_nr, '')", "info3 = '" + Key("GLOBAL", 1, GetParam()) + "'"), "|");
  Settings({{"Tobit.folder_count", "1"}});  // folder0 defaults to "noname", which the store does not hold
  store.Remove("GLOBAL", 2);
  Run();
  EXPECT_NE(job->Errors().front().find("no archive with the id \"noname\""), std::string::npos);
  EXPECT_EQ(Scalar("select count(*) from " + Table()), "2");
}

// The PostgreSQL server killed while the run writes (after the 20th of 60 entries): the run stops at the first
// failure that says so, with one line for the job run to log instead of one or two per remaining entry, and
// leaves the backwards check out (the record of another source stays).
TEST(TobitRunLostServer, StopsAtTheFirstFailureWithTheLineThatNamesTheServer) {
  PrivatePostgres server;
  GroupwareJob job({{"Defaults.tobit", "1"}, {"Defaults.log", "1"}, {"Defaults.AKZ", ""},
                    {"Defaults.DESTINATION_postgres", "1"}, {"Ziel.TableName", "phone"}},
                   tobit::kTobitStoreVariable);
  PgTestDatabase& database = job.UsePostgres(server.settings());
  std::string why;
  phonebook::PhoneBookTables tables(*job.job().Data.PSQLDatabase1,
                                    [&](const std::string& text, const std::string&) { why += text + "\n"; });
  ASSERT_TRUE(tables.EnsurePhoneBookTable("phone")) << why;
  database.exec("insert into phone (name, info3) values ('Stranger', 'OTHER\\\\9')");
  TobitStore store;
  for (int n = 1; n <= 60; ++n) store.Add("GLOBAL", n, Person(static_cast<unsigned>(n)));
  store.Write(job.store());
  job.job().FTobitReady = sources::InitTobit(job.job());
  ASSERT_TRUE(job.job().FTobitReady);
  job.MarkLog();
  ExpectTheRunToStopAtTheLostServer(job, server, 20, [&] { sources::SyncTobit(job.job()); });
  EXPECT_EQ(database.scalar("select count(*) from phone where name = 'Stranger'"), "1");
}

INSTANTIATE_TEST_SUITE_P(Destinations, TobitRun, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Postgres" : "TurboDb"; });

TEST(TobitInit, WithoutAStoreTheSourceIsNotReadyAndALaterOpeningTriesAgain) {
  GroupwareJob job({{"Defaults.tobit", "1"}, {"Defaults.DESTINATION_TurboDB", "1"}, {"Defaults.log", "1"}},
                   tobit::kTobitStoreVariable);
  job.MarkLog();
  EXPECT_FALSE(sources::InitTobit(job.job()));  // the store folder does not exist yet
  ASSERT_EQ(job.Errors().size(), 1u);
  EXPECT_NE(job.Errors()[0].find("does not exist"), std::string::npos) << job.Errors()[0];
  EXPECT_EQ(job.ui().Text(engine::Control::Label1), "Tobit");
  TobitStore().Write(job.store());
  EXPECT_TRUE(sources::InitTobit(job.job()));
  EXPECT_TRUE(job.Logged("(inf): Init Tobit success"));
}

}  // namespace
}  // namespace harvelo::test
