#pragma once
// A file descriptor with positioned reads and writes and open-file-description locks (OFD locks: held per
// open file, so two opens in one process exclude each other and closing another descriptor of the same
// file keeps them).
#include <cstdint>
#include <filesystem>
#include <string>

namespace harvelo::dbase {

class PosixFile {
 public:
  enum class Mode { ReadOnly, ReadWrite, Create };

  PosixFile() = default;
  PosixFile(const std::filesystem::path& path, Mode mode);
  ~PosixFile();
  PosixFile(PosixFile&& other) noexcept;
  PosixFile& operator=(PosixFile&& other) noexcept;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }
  void close();
  // True while the file at path() is this open file (not replaced by a rename, not removed).
  bool stillAtPath() const;
  // The file was renamed to `path`: path() names it from now on.
  void movedTo(const std::filesystem::path& path) { path_ = path; }

  std::uint64_t size() const;
  // Reads exactly `length` bytes at `offset`; returns false when the file ends earlier.
  bool readAt(std::uint64_t offset, void* buffer, std::size_t length) const;
  void writeAt(std::uint64_t offset, const void* buffer, std::size_t length);
  void truncate(std::uint64_t length);
  void sync();

  // Lock a byte range (which may lie past the end of the file). Returns false when another open file
  // holds a conflicting lock; never waits unless `wait` is set.
  bool lock(std::uint64_t offset, std::uint64_t length, bool exclusive, bool wait = false);
  void unlock(std::uint64_t offset, std::uint64_t length);

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// A lock on one byte of a file, held until the end of its scope or release().
class RangeLock {
 public:
  RangeLock() = default;
  // Takes the lock, waiting for it when `wait`; without waiting it may hold nothing (see held()).
  RangeLock(PosixFile& file, std::uint64_t offset, bool exclusive, bool wait);
  ~RangeLock() { release(); }
  RangeLock(RangeLock&& other) noexcept;
  RangeLock& operator=(RangeLock&& other) noexcept;
  RangeLock(const RangeLock&) = delete;
  RangeLock& operator=(const RangeLock&) = delete;

  bool held() const { return file_ != nullptr; }
  void release();

 private:
  PosixFile* file_ = nullptr;
  std::uint64_t offset_ = 0;
};

}  // namespace harvelo::dbase
