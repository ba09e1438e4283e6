#include "tablekeeper/model/ascii_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/files/file_owner.h"

namespace harvelo::tablekeeper {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void ioFailure(const fs::path& file, const std::string& what, int error) {
  throw std::runtime_error("Cannot write " + file.string() + ": " + what + " (" + std::strerror(error) + ")");
}

// A temporary file beside the target that becomes the target on commit and is removed otherwise.
class ReplacementFile {
 public:
  explicit ReplacementFile(fs::path target) : target_(std::move(target)) {
    fs::path folder = target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
    std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) ioFailure(target_, "cannot create a file in " + folder.string(), errno);
    temp_ = pattern;
    // A file written over keeps its owner, group and permissions; a new one gets what the umask leaves of 0666.
    struct stat existing {};
    mode_t mode = modeForNewFile();
    if (::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
      keepOwnerAndGroup(fd_, existing);
      mode = existing.st_mode & 07777;
    }
    if (::fchmod(fd_, mode) != 0) ioFailure(target_, "set the permissions", errno);
  }
  ~ReplacementFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) {
      std::error_code ec;
      fs::remove(temp_, ec);
    }
  }
  void write(const std::string& bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= (1u << 20)) drain();
  }
  void commit() {
    drain();
    if (::fsync(fd_) != 0) ioFailure(target_, "flush", errno);
    if (::close(fd_) != 0) {
      fd_ = -1;
      ioFailure(target_, "close", errno);
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) ioFailure(target_, "replace", errno);
    committed_ = true;
  }

 private:
  void drain() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ioFailure(target_, "write", n < 0 ? errno : EIO);
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

  fs::path target_;
  fs::path temp_;
  int fd_ = -1;
  bool committed_ = false;
  std::string buffer_;
};

}  // namespace

std::string exportLine(const std::vector<std::string>& values, const AsciiExportFormat& format) {
  const char* quote = format.quote ? "\"" : "";
  const bool doubleQuotes = format.quote && format.csv;
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += format.csv ? ',' : '\t';
    line += quote;
    if (doubleQuotes) {
      for (char c : values[i]) {
        line += c;
        if (c == '"') line += '"';
      }
    } else {
      line += values[i];
    }
    line += quote;
  }
  return line;
}

std::size_t writeAsciiExport(tables::Table& table, const AsciiExportFormat& format, const fs::path& file) {
  ReplacementFile out(file);
  const std::size_t fields = table.fields().size();
  std::vector<std::string> values;
  for (const auto& field : table.fields()) values.push_back(field.name);
  out.write(exportLine(values, format) + "\r\n");
  std::size_t records = 0;
  for (table.first(); !table.eof(); table.next()) {
    values.clear();
    for (std::size_t field = 0; field < fields; ++field) values.push_back(table.text(field));
    out.write(exportLine(values, format) + "\r\n");
    ++records;
  }
  out.write("\r\n");
  out.commit();
  return records;
}

}  // namespace harvelo::tablekeeper
