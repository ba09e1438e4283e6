// The Tobit David stand-in over the example store and over broken stores.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "platform/automation/automation_error.h"
#include "platform/tobit/tobit_factory.h"
#include "platform/variant/variant_text.h"
#include "temp_dir.h"
#include "test_env.h"
#include "test_files.h"

namespace {

using harvelo::test::readFile;
using harvelo::test::writeFile;

namespace fs = std::filesystem;
using harvelo::Variant;
using harvelo::automation::AutomationError;
using harvelo::VariantToText;
using namespace harvelo::tobit;

fs::path exampleStore() { return harvelo::test::sourceDir() / "examples/stores/tobit"; }

std::shared_ptr<Session> logOn(const fs::path& store) { return createApi("DVOBJAPILib.DvISEAPI", store)->logon(); }

TEST(TobitStore, AddressBooksCountFromZeroAndKnowTheirArchive) {
  const auto session = logOn(exampleStore());
  EXPECT_EQ(session->user()->name(), "Anna Berger");
  const auto global = session->globalAddressBook();
  ASSERT_EQ(global->count(), 2);
  EXPECT_THROW(global->item(2), AutomationError);
  EXPECT_EQ(VariantToText(global->archive()->id()), "GLOBAL-ADDR");
  EXPECT_EQ(global->archive()->fullPath(), "Global Addresses");
  const auto anna = global->item(0)->addressItem();
  EXPECT_EQ(anna->id().integer(), 1);
  EXPECT_EQ(VariantToText(anna->getField("LASTNAME")), "Berger");
  EXPECT_THROW(anna->getField("nachname"), AutomationError);
  EXPECT_THROW(anna->getField(""), AutomationError);
  EXPECT_EQ(VariantToText(anna->findField("LastName").value()), "Berger");
  EXPECT_FALSE(anna->findField("nachname").has_value());
  EXPECT_FALSE(anna->findField("").has_value());
  EXPECT_EQ(VariantToText(anna->property("LastName")), "Berger");
  EXPECT_TRUE(anna->property("altemail").isEmpty());

  const auto attachments = anna->attachments();
  ASSERT_EQ(attachments->count(), 1);
  EXPECT_EQ(attachments->item(0)->fileType(), "jpg");
  const harvelo::test::TempDir work;
  attachments->item(0)->copyOut(work.path(), "1_photo.jpg");
  EXPECT_EQ(readFile(work / "1_photo.jpg"), readFile(exampleStore() / "global/attachments/1/photo.jpg"));
  EXPECT_THROW(attachments->item(0)->copyOut(work.path(), "../x.jpg"), AutomationError);

  EXPECT_EQ(session->personalAddressBook()->item(0)->addressItem()->getField("firstname").text(), "Paul");
  const auto suppliers = session->archiveFromId("suppliers");
  EXPECT_EQ(suppliers->fullPath(), "Global Addresses\\Suppliers");
  EXPECT_EQ(suppliers->addressBook()->count(), 1);
  EXPECT_THROW(session->archiveFromId("noname"), AutomationError);
}

TEST(TobitStore, ArchiveRootListsTheTreeForThePicker) {
  const auto top = logOn(exampleStore())->archiveRoot()->archives();
  ASSERT_EQ(top->count(), 2);
  EXPECT_EQ(top->item(0)->displayName(), "Global Addresses");
  EXPECT_EQ(top->item(0)->archives()->count(), 1);
  EXPECT_EQ(VariantToText(top->item(0)->archives()->item(0)->id()), "SUPPLIERS");
  EXPECT_EQ(top->item(1)->archives()->count(), 0);
}

TEST(TobitStore, StoreIsReadAgainWhenAFileChanged) {
  const harvelo::test::TempDir dir;
  writeFile(dir / "tobit.json", R"({"global": "G", "archives": [{"id": "G", "name": "Global", "folder": "g"}]})");
  writeFile(dir / "g/archive.json", R"({"entries": [{"id": 1}]})");
  const auto session = logOn(dir.path());
  const auto before = session->globalAddressBook();
  EXPECT_EQ(before->count(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  writeFile(dir / "g/archive.json", R"({"entries": [{"id": 1}, {"id": 2}]})");
  EXPECT_EQ(session->globalAddressBook()->count(), 2);
  EXPECT_EQ(before->count(), 1);  // an address book keeps the state it was fetched in
  writeFile(dir / "g/archive.json", R"({"entries": [)");
  EXPECT_THROW(session->globalAddressBook(), AutomationError);
}

TEST(TobitStore, NoStoreNoApi) {
  ::unsetenv(kTobitStoreVariable);
  try {
    createApi("DVOBJAPILib.DvISEAPI", configuredTobitStore());
    FAIL() << "created without a store";
  } catch (const AutomationError& e) {
    EXPECT_NE(std::string(e.what()).find("HARVELO_TOBIT_STORE"), std::string::npos) << e.what();
  }
  EXPECT_THROW(createApi("Other.Api", exampleStore()), AutomationError);
}

std::string logonError(const std::map<std::string, std::string>& files) {
  const harvelo::test::TempDir dir;
  for (const auto& [name, text] : files) writeFile(dir / name, text);
  try {
    logOn(dir.path());
    return "";
  } catch (const AutomationError& e) {
    return e.what();
  }
}

// A tobit.json whose archive tree is `levels` deep.
std::string NestedArchives(int levels) {
  std::string text = R"({"archives": [)";
  for (int level = 1; level <= levels; ++level) {
    text += R"({"id": "a)" + std::to_string(level) + R"(", "name": "n", "archives": [)";
  }
  for (int level = 1; level <= levels; ++level) text += "]}";
  return text + "]}";
}

// An archive tree may be nested 100 levels deep; a deeper one is refused naming the file, also one of
// 100,000 levels (which used to exhaust the stack).
TEST(TobitStore, ArchiveTreesNestedTooDeepAreRefused) {
  EXPECT_EQ(logonError({{"tobit.json", NestedArchives(100)}}), "");
  for (const int levels : {101, 100000}) {
    const std::string message = logonError({{"tobit.json", NestedArchives(levels)}});
    EXPECT_NE(message.find("tobit.json: the archive tree is nested more than 100 levels deep"), std::string::npos)
        << levels << ": " << message.substr(0, 300);
  }
}

TEST(TobitStore, BrokenStoresNameTheFaultAndItsPlace) {
  const std::string tree = R"({"archives": [{"id": "A", "name": "A", "folder": "a"}]})";
  const struct {
    std::map<std::string, std::string> files;
    const char* expected;
  } cases[] = {
      {{}, "tobit.json cannot be opened"},
      {{{"tobit.json", "{\"archives\": ["}}, "tobit.json is not valid JSON"},
      {{{"tobit.json", R"({"archives": [{"name": "A"}]})"}}, "\"id\" must be a text or a whole number"},
      {{{"tobit.json", R"({"archives": [{"id": "A", "name": "A"}, {"id": "a", "name": "B"}]})"}}, "is used twice"},
      {{{"tobit.json", R"({"archives": [{"id": "A", "name": "A", "folder": "../x"}]})"}}, "leaves the folder"},
      {{{"tobit.json", R"({"global": "G", "archives": []})"}}, "\"global\" names the archive \"G\""},
      {{{"tobit.json", tree}}, "a/archive.json cannot be opened"},
      {{{"tobit.json", tree}, {"a/archive.json", R"({"entries": [{"id": "7"}]})"}}, "\"id\" must be a whole number"},
      {{{"tobit.json", tree}, {"a/archive.json", R"({"entries": [{"id": 7}, {"id": 7}]})"}}, "id 7 is used twice"},
      {{{"tobit.json", tree}, {"a/archive.json", R"({"entries": [{"id": 18446744073709551615}]})"}},
       "entry 1: id 18446744073709551615 is out of range"},
      {{{"tobit.json", tree}, {"a/archive.json", R"({"entries": [{"id": -1}]})"}}, "entry 1: id -1 is out of range"},
      {{{"tobit.json", tree}, {"a/archive.json", R"({"entries": [{"id": 2147483648}]})"}},
       "entry 1: id 2147483648 is out of range"},
      {{{"tobit.json", tree}, {"a/archive.json", R"({"entries": [{"id": 7, "fields": {"x": {"y": 1}}}]})"}},
       "field \"x\" must be a text, a number"},
      {{{"tobit.json", tree}, {"a/archive.json", R"({"entries": [{"id": 1}, {"id": 2, "fields": {"x": {}}}]})"}},
       "a/archive.json, entry 2, field \"x\" must be a text, a number"},
      {{{"tobit.json", tree}, {"a/archive.json", R"({"entries": [{"id": "7"}, {"id": 8})"}}, "is not valid JSON"},
      {{{"tobit.json", tree}, {"a/archive.json", R"([{"id": 7}])"}}, "archive.json must hold a JSON object"},
      {{{"tobit.json", tree}, {"a/archive.json", R"({"entries": {"x": {"id": 7}}})"}}, "\"entries\" must be an array"},
      {{{"tobit.json", tree}, {"a/archive.json", R"({"entries": [{"id": 7}], "entries": []})"}},
       "\"entries\" appears twice"},
  };
  for (const auto& c : cases) {
    const std::string message = logonError(c.files);
    EXPECT_NE(message.find(c.expected), std::string::npos) << "expected \"" << c.expected << "\", got: " << message;
  }
}

TEST(TobitStore, AttachmentNamesNeverLeaveTheStore) {
  const harvelo::test::TempDir dir;
  writeFile(dir / "tobit.json", R"({"global": "A", "archives": [{"id": "A", "name": "A", "folder": "a"}]})");
  writeFile(dir / "a/archive.json",
            "{\"entries\": [{\"id\": 3, \"attachments\": [\"..\\\\..\\\\..\\\\x.jpg\", \"ni\\u0000l.png\", \"..\"]}]}");
  writeFile(dir / "x.jpg", "outside");
  writeFile(dir / "a/attachments/3/x.jpg", "inside");
  writeFile(dir / "a/attachments/3/nil.png", "nul removed");
  const harvelo::test::TempDir work;
  const auto attachments = logOn(dir.path())->globalAddressBook()->item(0)->addressItem()->attachments();
  attachments->item(0)->copyOut(work.path(), "a.jpg");
  EXPECT_EQ(readFile(work / "a.jpg"), "inside");
  attachments->item(1)->copyOut(work.path(), "b.png");
  EXPECT_EQ(readFile(work / "b.png"), "nul removed");
  EXPECT_THROW(attachments->item(2)->copyOut(work.path(), "c"), AutomationError);
}

}  // namespace
