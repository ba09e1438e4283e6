#include "platform/paradox/px_document.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace harvelo::paradox {

using dbase::ErrorCode;
using dbase::fail;

StdioFile::StdioFile(const std::filesystem::path& path, const char* mode) : path_(path) {
  file_ = std::fopen(path.c_str(), mode);
  if (!file_) {
    ErrorCode code = errno == ENOENT ? ErrorCode::FileNotFound
                     : (errno == EACCES || errno == EPERM || errno == EROFS) ? ErrorCode::FileAccessDenied
                                                                               : ErrorCode::ReadError;
    fail(code, path.string() + " (" + std::strerror(errno) + ")");
  }
  // Whole blocks go through the buffer: pxlib writes new blocks a byte at a time.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

StdioFile::~StdioFile() {
  if (file_) std::fclose(file_);
}

void StdioFile::commit() {
  FILE* f = file_;
  file_ = nullptr;
  bool ok = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  int error = errno;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) fail(ErrorCode::WriteError, path_.string() + " (" + std::strerror(error) + ")");
}

PxDocument::PxDocument() {
  doc_ = PX_new3(&PxDocument::onError, nullptr, nullptr, nullptr, this);
  if (!doc_) fail(ErrorCode::Unsupported, "the Paradox library could not start");
}

PxDocument::~PxDocument() { reset(); }

void PxDocument::reset() {
  if (doc_) PX_delete(doc_);
  doc_ = nullptr;
}

void PxDocument::onError(pxdoc_t*, int type, const char* message, void* self) {
  if (type == PX_Warning || !self) return;
  static_cast<PxDocument*>(self)->lastError_ = message ? message : "";
}

void PxDocument::check(int result, ErrorCode code, const std::string& what) const {
  if (result >= 0) return;
  fail(code, lastError_.empty() ? what : what + ": " + lastError_);
}

pxfield_t* PxDocument::allocateFields(int count) {
  auto* fields = static_cast<pxfield_t*>(doc_->malloc(doc_, sizeof(pxfield_t) * static_cast<std::size_t>(count),
                                                      "fields"));
  if (!fields) fail(ErrorCode::WriteError, "out of memory for a Paradox header");
  std::memset(fields, 0, sizeof(pxfield_t) * static_cast<std::size_t>(count));
  return fields;
}

char* PxDocument::duplicate(const std::string& text) {
  char* copy = static_cast<char*>(doc_->malloc(doc_, text.size() + 1, "text"));
  if (!copy) fail(ErrorCode::WriteError, "out of memory for a Paradox header");
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace harvelo::paradox
