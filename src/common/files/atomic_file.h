#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/files/unique_fd.h"

namespace harvelo {

// Replaces `path` with `content` atomically: the bytes go to a hidden temporary file in the same folder
// (".<name>.harvelo-save-XXXXXX.tmp", six random letters or digits in place of the X), which is flushed to disk and
// then renamed over the target, so readers see either the old or the new file, never a part. The folder must exist. An
// existing target keeps its permissions, and its owner and group where this process may set them (else the group alone
// where it may; the caller can compare the owner afterwards); a new one gets `newFileMode`. A symbolic link is followed
// and the file it points to replaced; a target that exists but is not a regular file is refused. Throws FileError
// naming the file when anything fails; the target is then left as it was. Temporary files that earlier writes left
// behind are removed first (removeStaleTemporaryFiles).
void writeFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t newFileMode = 0644);

// writeFileAtomically in pieces, for content too large to hold at once: the constructor makes the temporary file
// (links followed, a target that is not a regular file refused, leftovers removed), write() adds bytes to it, and
// commit() puts it in the place of the target. Destroyed without a commit (a failure on the way), it removes the
// temporary file and the target stays as it was. Throws FileError naming the file.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::filesystem::path& path, mode_t newFileMode = 0644);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // The file that commit() replaces (the path with its symbolic links followed).
  const std::filesystem::path& target() const { return target_; }
  void write(std::string_view bytes);
  void commit();

 private:
  void drain();

  std::filesystem::path target_;
  std::filesystem::path folder_;
  std::string tempPath_;
  UniqueFd fd_;
  UniqueFd lock_;  // a second descriptor that holds the temporary file's lock until the rename
  std::string buffer_;
};

// Removes the temporary files beside `path` that writes of it left behind when they were stopped before their
// rename (a killed process): files of exactly the temporary name above, owned by this process's effective user
// (root included: another user's file stays), that no running write holds (its lock) and that no process has
// open (a write lease, which the kernel grants only to the only opener; where leases cannot be taken, on some
// network file systems, nothing is removed). Every other file is left alone, whatever its name.
// Never throws; files that cannot be removed stay.
void removeStaleTemporaryFiles(const std::filesystem::path& path);

}  // namespace harvelo
