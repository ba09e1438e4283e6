#pragma once
// Small file-system helpers of the working folder. They report ordinary failures through their result.
#include <filesystem>
#include <string>
#include <string_view>

namespace harvelo {

// Creates the folder and every missing parent. 0 when the folder exists afterwards, 1 otherwise. Throws
// FileError for an empty path.
int MakeDirectory(const std::filesystem::path& path);

// 1 when `path` is a regular file that can be opened for reading and writing, 0 otherwise (missing files,
// folders, read-only files: files without any write permission bit, whoever runs the program).
int CanOpenFile(const std::filesystem::path& path);

// 0 when the file was deleted, 1 when it cannot be opened (missing, read-only, a folder: nothing is deleted),
// 2 when deleting it failed.
int DeleteOneFile(const std::filesystem::path& path);

// Deletes every file directly in `folder` whose name matches the Windows file mask (see matchesFileMask);
// folders and files DeleteOneFile refuses stay. A missing folder is no error.
void DeleteFilesByMask(const std::filesystem::path& folder, std::string_view mask);

// The path without one trailing separator, "/" or "\" (folder names from job files may use either).
std::string StripTrailingBackslash(std::string_view path);

}  // namespace harvelo
