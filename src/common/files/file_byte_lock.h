#pragma once
// An exclusive advisory lock on one byte of a file, held for as long as the object lives. It is an
// open-file-description lock: two locks on the same file exclude each other whether they come from two
// processes or from one, and the lock goes away with the process that holds it. The byte lies beyond
// what the programs' other locks use (SQLite's lock bytes, the dBase engine's table and record locks), so it
// blocks nobody but another holder of the same byte.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "common/files/unique_fd.h"

namespace harvelo {

class FileByteLock {
 public:
  // The byte of the run lock of a phone-book table file.
  static constexpr std::uint64_t kRunLockByte = 0x7FFFFFF0ull;

  // Takes the lock at once, or returns nothing when another holder has it. Throws FileError naming the
  // file when it cannot be opened for writing or locked for another reason.
  static std::optional<FileByteLock> tryLock(const std::filesystem::path& file, std::uint64_t byte);

  FileByteLock(FileByteLock&&) noexcept = default;
  FileByteLock& operator=(FileByteLock&&) noexcept = default;

 private:
  explicit FileByteLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;  // closing it releases the lock
};

}  // namespace harvelo
