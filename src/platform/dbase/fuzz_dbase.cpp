// libFuzzer target for the .dbf, .dbt and .mdx readers. The input holds the three files one after the
// other, each preceded by its length (2 bytes, little endian); a file left out is not there. The table is
// opened read-only and walked in every order, reading every field; any engine error is a correct answer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dbase/dbase_error.h"
#include "platform/dbase/dbase_table.h"

namespace {

namespace fs = std::filesystem;

const fs::path& workFolder() {
  static const fs::path folder = [] {
    fs::path p = fs::temp_directory_path() / ("fuzz_dbase." + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return folder;
}

bool takePart(const std::uint8_t*& data, std::size_t& size, std::string& out) {
  if (size < 2) return false;
  std::size_t length = data[0] | (data[1] << 8);
  data += 2;
  size -= 2;
  length = std::min(length, size);
  out.assign(reinterpret_cast<const char*>(data), length);
  data += length;
  size -= length;
  return true;
}

void writePart(const fs::path& path, const std::string* bytes) {
  std::error_code ec;
  fs::remove(path, ec);
  if (!bytes) return;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harvelo::dbase;
  std::string dbf, dbt, mdx;
  bool hasDbf = takePart(data, size, dbf);
  bool hasDbt = takePart(data, size, dbt);
  bool hasMdx = takePart(data, size, mdx);
  if (!hasDbf) return 0;
  const fs::path table = workFolder() / "f.dbf";
  writePart(table, &dbf);
  writePart(workFolder() / "f.dbt", hasDbt ? &dbt : nullptr);
  writePart(workFolder() / "f.mdx", hasMdx ? &mdx : nullptr);
  try {
    DbaseTable t;
    t.open(table, Access::ReadOnly);
    std::vector<std::string> orders{""};
    for (const auto& def : t.indexDefs()) orders.push_back(def.name);
    for (const auto& order : orders) {
      t.setIndexName(order);
      int steps = 0;
      for (t.first(); !t.eof() && steps < 2000; t.next(), ++steps) {
        for (const auto& f : t.fields()) {
          try {
            t.text(f.name);
          } catch (const DbaseError&) {
          }
        }
      }
      t.recordCount();
      t.last();
      t.prior();
    }
  } catch (const DbaseError&) {
  }
  return 0;
}
