// libFuzzer target for the GroupWise store reader: the input holds groupwise.json and the book.json of the
// folder "a" (fuzz_files.h). The store is loaded and every book's entries and fields are looked at.
#include <cstdint>
#include <filesystem>

#include "platform/automation/fuzz_store.h"
#include "platform/automation/store_snapshot.h"
#include "platform/groupwise/json_groupwise_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto load = [](const std::filesystem::path& root) {
    harvelo::automation::FileStamps stamps;
    std::size_t n = 0;
    const auto office = harvelo::groupwise::loadGroupwiseStore(root, stamps);
    for (const auto& book : office->books) {
      for (const auto& entry : book.entries) n += entry.fields.size() + entry.displayName.size();
    }
    (void)n;
  };
  return harvelo::fuzz::fuzzStoreFiles(data, size, {"groupwise.json", "a/book.json"}, load);
}
