#pragma once
// A store read from its JSON files and read again when any of them has changed since, so that a session
// kept open for days (scheduled runs) sees what was exported into the store since it logged on. Objects
// handed out keep the snapshot they came from, so one run sees one state of the store.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace harvelo::automation {

// The files a store was read from, with their modification times and sizes when they were read.
class FileStamps {
 public:
  void add(const std::filesystem::path& file);
  bool changed() const;

 private:
  struct Stamp {
    std::filesystem::path file;
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
  };
  std::vector<Stamp> stamps_;
};

template <typename T>
class StoreSnapshot {
 public:
  // Reads the store; records every file it reads in the stamps. Throws for a store that cannot be read.
  using Loader = std::function<std::shared_ptr<const T>(FileStamps& stamps)>;

  explicit StoreSnapshot(Loader loader) : loader_(std::move(loader)) {}

  // The store as its files are now (read again only when a file changed). Throws when it cannot be read;
  // the snapshot read before is then dropped.
  std::shared_ptr<const T> current() {
    if (!store_ || stamps_.changed()) {
      store_.reset();
      FileStamps stamps;
      store_ = loader_(stamps);
      stamps_ = std::move(stamps);
    }
    return store_;
  }

 private:
  Loader loader_;
  std::shared_ptr<const T> store_;
  FileStamps stamps_;
};

}  // namespace harvelo::automation
