#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace harvelo {

// Replaces `path` with `content` atomically: the bytes go to a hidden temporary file in the same folder,
// which is flushed to disk and then renamed over the target, so readers see either the old or the new file,
// never a part. The folder must exist. An existing target keeps its permissions; a new one gets
// `newFileMode`. A symbolic link is followed and the file it points to replaced; a target that exists but is
// not a regular file is refused. Throws FileError naming the file when anything fails; the target is then
// left as it was.
void writeFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t newFileMode = 0644);

}  // namespace harvelo
