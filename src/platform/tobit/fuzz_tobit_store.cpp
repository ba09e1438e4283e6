// libFuzzer target for the Tobit store reader: the input holds tobit.json and the archive.json of the folder
// "a" (fuzz_files.h). The store is loaded and every archive's entries and fields are looked at; a store
// refused with an AutomationError is a correct answer.
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/fuzz/fuzz_files.h"
#include "platform/automation/automation_error.h"
#include "platform/automation/store_snapshot.h"
#include "platform/tobit/json_tobit_store.h"

namespace fs = std::filesystem;

namespace {

std::size_t countFields(const std::vector<harvelo::tobit::StoredArchive>& archives) {
  std::size_t n = 0;
  for (const auto& archive : archives) {
    for (const auto& entry : archive.entries) n += entry.fields.size() + entry.attachments.size();
    n += countFields(archive.archives);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& root = harvelo::fuzz::workFolder();
  fs::create_directories(root / "a");
  if (!harvelo::fuzz::writeParts(data, size, root, {"tobit.json", "a/archive.json"})) return 0;
  try {
    harvelo::automation::FileStamps stamps;
    auto store = harvelo::tobit::loadTobitStore(root, stamps);
    countFields(store->archives);
  } catch (const harvelo::automation::AutomationError&) {
  }
  return 0;
}
