#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace harvelo {

// Replaces `target` with `content` atomically: the bytes go to a temporary file in the same folder, which is
// flushed to disk and then renamed over the target, so readers see either the old or the new file, never a
// part. The folder must exist. `mode` gives the new file's permissions; without it an existing target keeps
// its permissions and a new one gets 0644. A symbolic link is followed and the file it
// points to replaced. Throws FileError naming the file when anything fails; the target is
// then left as it was.
void writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::optional<mode_t> mode = std::nullopt);

}  // namespace harvelo
