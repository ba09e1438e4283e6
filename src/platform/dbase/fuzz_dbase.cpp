// libFuzzer target for the .dbf, .dbt and .mdx readers. The input holds the three files (fuzz_files.h). The
// table is opened read-only and walked in every order, reading every field; any engine error is a correct
// answer.
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/fuzz/fuzz_files.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/dbase_table.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harvelo::dbase;
  const fs::path& folder = harvelo::fuzz::workFolder();
  if (!harvelo::fuzz::writeParts(data, size, folder, {"f.dbf", "f.dbt", "f.mdx"})) return 0;
  const fs::path table = folder / "f.dbf";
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
