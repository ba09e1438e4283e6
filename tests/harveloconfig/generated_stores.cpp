/*
 * Writes JSON files that describe Outlook, Tobit and GroupWise stores, for tests that need folder
 * or archive trees of a known shape. The two recursive builders share one `positions` vector: each
 * pushes a child's position, uses the vector as that child's path, recurses one level less deep
 * and pops the position again. The vector therefore always holds the path of the node being
 * written. Each builder also raises `count` once for every node, and the public writers return
 * that tally.
 */
#include "generated_stores.h"

#include "test_files.h"

namespace harvelo::test {
namespace {

void Write(const std::filesystem::path& file, const std::string& text) { writeFile(file, text); }

// Each byte becomes two uppercase hex digits, high half first: "E1" gives "4531"; an empty text
// gives "".
std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : text) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// The folders below `positions`, as a JSON array; counts them into `count`.
std::string OutlookFolders(std::vector<int>& positions, int depth, int width, int& count) {
  std::string json = "[";
  // A depth of 0, or a width of 0 or less, yields "[]", which ends the recursion.
  if (depth > 0) {
    for (int n = 0; n < width; ++n) {
      // The position is pushed before the path is built, so the path includes this folder; the pop
      // below restores the parent's path for the next sibling.
      positions.push_back(n);
      const std::string path = GeneratedPath(positions);
      // Even positions become contact folders carrying defaultItemType 2; odd ones have no such
      // key.
      const bool contacts = n % 2 == 0;
      if (n > 0) json += ",";
      json += "{\"entryId\":\"" + GeneratedEntryId(path) + "\",\"name\":\"" + (contacts ? "Contacts " : "Mail ") +
              path + "\"" + (contacts ? ",\"defaultItemType\":2" : "") +
              ",\"folders\":" + OutlookFolders(positions, depth - 1, width, count) + "}";
      // The count rises once per folder at every level, so it totals width + width² + … +
      // width^depth: depth 3 and width 3 give 3 + 9 + 27 = 39.
      ++count;
      positions.pop_back();
    }
  }
  return json + "]";
}

// Archives get the same walk as the Outlook folders, with the id "A" plus the path and the
// children under "archives".
std::string TobitArchives(std::vector<int>& positions, int depth, int width, int& count) {
  std::string json = "[";
  if (depth > 0) {
    for (int n = 0; n < width; ++n) {
      positions.push_back(n);
      const std::string path = GeneratedPath(positions);
      if (n > 0) json += ",";
      json += "{\"id\":\"A" + path + "\",\"name\":\"Archive " + path +
              "\",\"archives\":" + TobitArchives(positions, depth - 1, width, count) + "}";
      ++count;
      positions.pop_back();
    }
  }
  return json + "]";
}

}  // namespace

// Positions are joined with dots, {0, 2, 1} giving "0.2.1"; an empty vector gives "", the path of
// the store's top folder.
std::string GeneratedPath(const std::vector<int>& positions) {
  std::string path;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (i > 0) path += ".";
    path += std::to_string(positions[i]);
  }
  return path;
}

// Path "1" gives "00" + Hex("E1") = "004531"; the top folder's "" gives "0045".
std::string GeneratedEntryId(const std::string& path) { return "00" + Hex("E" + path); }

int WriteOutlookStore(const std::filesystem::path& root, int depth, int width) {
  // The profile lists one store, "mailbox", which is the folder the store file is written to next.
  Write(root / "profile.json", R"({"profile":"Outlook","stores":["mailbox"]})");
  std::vector<int> positions;
  int count = 0;
  const std::string folders = OutlookFolders(positions, depth, width, count);
  Write(root / "mailbox" / "store.json", std::string("{\"storeId\":\"") + kGeneratedStoreId + "\",\"entryId\":\"" +
                                             GeneratedEntryId("") + "\",\"name\":\"Mailbox\",\"folders\":" + folders +
                                             "}");
  return count;
}

int WriteTobitStore(const std::filesystem::path& root, int depth, int width) {
  std::vector<int> positions;
  int count = 0;
  const std::string archives = TobitArchives(positions, depth, width, count);
  Write(root / "tobit.json", "{\"user\":\"Anna Berger\",\"archives\":" + archives + "}");
  return count;
}

// Each (name, objType) pair becomes one address-book object, in the order given; an empty vector
// writes an empty array.
void WriteGroupwiseStore(const std::filesystem::path& root, const std::vector<std::pair<std::string, int>>& books) {
  std::string json = R"({"user":"aberger","addressBooks":[)";
  for (std::size_t i = 0; i < books.size(); ++i) {
    if (i > 0) json += ",";
    json += "{\"name\":\"" + books[i].first + "\",\"objType\":" + std::to_string(books[i].second) + "}";
  }
  Write(root / "groupwise.json", json + "]}");
}

}  // namespace harvelo::test
