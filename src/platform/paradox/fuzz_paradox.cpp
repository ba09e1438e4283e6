// libFuzzer target for the Paradox reader: the input holds a .db, .px, .mb, .X02 and .XG0 file (fuzz_files.h).
// The table is opened read-only (which lists its secondary indexes) and walked forwards, backwards and by
// position, reading every field; any engine error is a correct answer.
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/fuzz/fuzz_files.h"
#include "platform/dbase/dbase_error.h"
#include "platform/paradox/paradox_table.h"

namespace fs = std::filesystem;

namespace {

void readEveryField(const harvelo::paradox::ParadoxTable& table) {
  for (const auto& f : table.fields()) {
    try {
      table.value(f.name);
    } catch (const harvelo::dbase::DbaseError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& folder = harvelo::fuzz::workFolder();
  if (!harvelo::fuzz::writeParts(data, size, folder, {"f.db", "f.px", "f.mb", "f.X02", "f.XG0"})) return 0;
  try {
    harvelo::paradox::ParadoxTable t;
    t.open(folder / "f.db", harvelo::dbase::Access::ReadOnly);
    t.level();
    int steps = 0;
    for (t.first(); !t.eof() && steps < 2000; t.next(), ++steps) readEveryField(t);
    for (t.last(); !t.bof() && steps < 4000; t.prior(), ++steps) readEveryField(t);
    if (t.moveTo(t.recordCount() / 2)) readEveryField(t);
    t.refresh();
  } catch (const harvelo::dbase::DbaseError&) {
  }
  return 0;
}
