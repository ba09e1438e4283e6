#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/json_list_split.h"
#include "platform/automation/store_files.h"
#include "platform/automation/store_snapshot.h"
#include "temp_dir.h"
#include "test_files.h"

using harvelo::automation::FileStamps;
using harvelo::automation::readStoreList;
using harvelo::automation::readStoreListInParallel;
using harvelo::automation::splitJsonList;
using nlohmann::json;

namespace {

struct ListRead {
  bool read = false;
  std::vector<std::string> elements;  // dumped, with their positions
};

ListRead inParallel(const std::filesystem::path& file) {
  ListRead out;
  FileStamps stamps;
  std::vector<std::string> made;
  out.read = readStoreListInParallel(
      file, "Test store", "entries", stamps, [&made](std::size_t count) { made.resize(count); },
      [&made](const json& element, std::size_t position) {
        made[position - 1] = std::to_string(position) + ":" + element.dump();
      });
  if (out.read) out.elements = made;
  return out;
}

ListRead inOrder(const std::filesystem::path& file) {
  ListRead out;
  FileStamps stamps;
  try {
    readStoreList(file, "Test store", "entries", stamps, [&out](const json& element, std::size_t position) {
      out.elements.push_back(std::to_string(position) + ":" + element.dump());
    });
    out.read = true;
  } catch (const std::exception&) {
    out.elements.clear();
  }
  return out;
}

// Texts whose list is split and parsed apart: they read as they do in one piece. Texts the split does not
// take are read in one piece, so that their fault is reported as before.
TEST(StoreListInParallel, ReadsWhatTheWholeFileHoldsOrLeavesTheFileToTheReaderInOrder) {
  const harvelo::test::TempDir dir;
  const struct {
    std::string text;
    bool split;
  } cases[] = {
      {R"({"entries": [{"id": 1}, {"id": 2, "fields": {"a": "x,y]}\"z"}}]})", true},
      {"\xEF\xBB\xBF \t\r\n{ \"user\" : {\"entries\": [0]} ,\"entries\"\n:\n[ 1 ,\"\\\"[\" ,[2,[3]] , null,-0.5e2,true ]\n}\n",
       true},
      {R"({"entries": [], "after": [1, {"b": "]"}]})", true},
      {R"({"entries": ["M\u00fcller \ud83d\udcde", "tab\t", "\\"]})", true},
      {R"({"entries": [1 2]})", false},
      {R"({"entries": [1,]})", false},
      {R"({"entries": [,1]})", false},
      {R"({"entries": [1]} x)", false},
      {R"({"entries": [{]}]})", false},
      {R"({"entries": ["open]})", false},
      {R"({"entries": [1], "entries": [2]})", false},
      {R"({"entries": [1], "entr\u0069es": [2]})", false},
      {R"({"entries": {"a": 1}})", false},
      {R"({"other": [1]})", false},
      {R"([{"entries": [1]}])", false},
      {R"({"entries": [1], "user": tru})", false},
      {R"({"entries": ["\ud800"]})", false},
      {std::string("{\"entries\": [true\0 ]}", 21), false},  // a parser may stop at the NUL
      {"{\"entries\": [1, \xEF\xBB\xBF\"2\"]}", false},  // skipped at the start of a piece alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    harvelo::test::writeFile(dir / "list.json", c.text);
    const ListRead parallel = inParallel(dir / "list.json");
    const ListRead ordered = inOrder(dir / "list.json");
    EXPECT_EQ(parallel.read, c.split);
    if (parallel.read) {
      EXPECT_TRUE(ordered.read);
      EXPECT_EQ(parallel.elements, ordered.elements);
    }
  }
}

// A long list is parsed on several threads; its elements keep their places.
TEST(StoreListInParallel, ALongListKeepsItsOrder) {
  const harvelo::test::TempDir dir;
  std::string text = R"({"entries": [)";
  for (int i = 1; i <= 20000; ++i) text += (i > 1 ? ",\n" : "") + std::string(R"({"id": )") + std::to_string(i) + "}";
  harvelo::test::writeFile(dir / "list.json", text + "]}");
  const ListRead parallel = inParallel(dir / "list.json");
  ASSERT_TRUE(parallel.read);
  EXPECT_EQ(parallel.elements, inOrder(dir / "list.json").elements);
  // A fault in the last element leaves the whole file to the reader in order.
  harvelo::test::writeFile(dir / "list.json", text + R"(, {"id": ]})");
  EXPECT_FALSE(inParallel(dir / "list.json").read);
}

}  // namespace
