// libFuzzer target for the Outlook store reader: the input holds profile.json and the store.json of the
// message store "a" (fuzz_files.h). The store is loaded and every folder and contact is looked at. Folder
// trees nested far beyond the depth the reader takes (a seed holds one) must be refused, not overflow the
// stack.
#include <cstdint>
#include <filesystem>

#include "platform/automation/fuzz_store.h"
#include "platform/automation/store_snapshot.h"
#include "platform/outlook/json_outlook_store.h"

namespace {

std::size_t countValues(const harvelo::outlook::StoredFolder& folder) {
  std::size_t n = 0;
  for (const auto& item : folder.items) {
    n += item.properties.size() + item.userProperties.size() + item.attachments.size();
  }
  for (const auto& child : folder.folders) n += countValues(child);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto load = [](const std::filesystem::path& root) {
    harvelo::automation::FileStamps stamps;
    const auto profile = harvelo::outlook::loadOutlookStore(root, stamps);
    for (const auto& store : profile->stores) countValues(store.top);
  };
  return harvelo::fuzz::fuzzStoreFiles(data, size, {"profile.json", "a/store.json"}, load);
}
