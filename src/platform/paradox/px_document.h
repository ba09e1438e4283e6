#pragma once
// Owned pxlib handles: a pxlib document (one .db or .px file) and the stdio stream it reads or writes.
// pxlib reports errors through a callback; PxDocument keeps the last message so that failures can name it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dbase/dbase_error.h"

extern "C" {
#include <paradox.h>
}

namespace harvelo::paradox {

// A stdio stream that is closed when it goes out of scope. `mode` is an fopen mode ("rb", "w+b").
class StdioFile {
 public:
  StdioFile(const std::filesystem::path& path, const char* mode);
  ~StdioFile();
  StdioFile(const StdioFile&) = delete;
  StdioFile& operator=(const StdioFile&) = delete;

  FILE* get() const { return file_; }
  const std::filesystem::path& path() const { return path_; }
  // Flushes, syncs to disk and closes; WriteError naming the file when any step fails.
  void commit();

 private:
  FILE* file_ = nullptr;
  std::filesystem::path path_;
};

class PxDocument {
 public:
  PxDocument();
  ~PxDocument();
  PxDocument(const PxDocument&) = delete;
  PxDocument& operator=(const PxDocument&) = delete;

  pxdoc_t* get() const { return doc_; }
  // Frees the document (before its stream is closed: pxlib may still touch the stream when freeing).
  void reset();
  pxhead_t* head() const { return doc_->px_head; }
  // pxlib's last error message ("" when none was reported).
  const std::string& lastError() const { return lastError_; }
  // Throws the engine error `code` with "<what>: <pxlib message>" when result < 0.
  void check(int result, dbase::ErrorCode code, const std::string& what) const;
  // A field array pxlib owns (freed by PX_delete), for PX_create_fp.
  pxfield_t* allocateFields(int count);
  char* duplicate(const std::string& text);

 private:
  static void onError(pxdoc_t* doc, int type, const char* message, void* self);

  pxdoc_t* doc_ = nullptr;
  std::string lastError_;
};

}  // namespace harvelo::paradox
