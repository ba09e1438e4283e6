// libFuzzer target for the Tobit store reader: the input holds tobit.json and the archive.json of the folder
// "a" (fuzz_files.h). The store is loaded and every archive's entries and fields are looked at. Archive trees
// nested far beyond the depth the reader takes (a seed holds one) must be refused, not overflow the stack.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/automation/fuzz_store.h"
#include "platform/automation/store_snapshot.h"
#include "platform/tobit/json_tobit_store.h"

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
  const auto load = [](const std::filesystem::path& root) {
    harvelo::automation::FileStamps stamps;
    countFields(harvelo::tobit::loadTobitStore(root, stamps)->archives);
  };
  return harvelo::fuzz::fuzzStoreFiles(data, size, {"tobit.json", "a/archive.json"}, load);
}
