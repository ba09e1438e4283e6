#include "common/ini/ini_file.h"

#include <mutex>
#include <optional>
#include <utility>

#include "common/files/atomic_file.h"
#include "common/files/file_error.h"
#include "common/ini/ini_document.h"
#include "common/ini/ini_file_io.h"
#include "common/ini/ini_text_encoding.h"
#include "common/ini/ini_value_rules.h"

namespace harvelo {

using ini_detail::IniDocument;
using ini_detail::IniIndex;
using ini_detail::SourceEncoding;

struct IniFile::Impl {
  std::filesystem::path path;
  IniLineEnding newFileLineEnding = IniLineEnding::Crlf;
  std::size_t maxValueLength = IniFile::kMaxValueLength;
  bool exactValueWrites = false;

  mutable std::mutex mutex;
  MalformedNumberReport malformedNumberReport;  // set before the reads that are to report
  mutable ini_detail::FileRead scratch;  // buffer of the latest read, compared with the cached bytes
  mutable bool cacheValid = false;
  mutable IniFileState state = IniFileState::Missing;
  mutable std::string error;
  mutable std::string bytes;  // the file content the cache was built from
  mutable SourceEncoding encoding = SourceEncoding::Utf8;
  mutable std::string text;  // decoded UTF-8 text
  mutable IniIndex index;

  std::optional<IniDocument> batch;
  bool batchReplaces = false;  // the batch began from a text, not from the file
  bool batchByteOrderMark = false;  // a batch from a text: the file it writes begins with a byte-order mark
  mutable bool batchIndexStale = false;
  mutable IniIndex batchIndex;

  // Reads the file and rebuilds the parsed view when its content changed. Caller holds the mutex.
  void refresh() const {
    ini_detail::readWholeFile(path, scratch);
    if (cacheValid && scratch.state == state && scratch.bytes == bytes) return;
    state = scratch.state;
    error = scratch.error;
    bytes.swap(scratch.bytes);
    auto decoded = ini_detail::decodeIniText(bytes);
    encoding = decoded.encoding;
    text = std::move(decoded.utf8);
    index = IniDocument::parse(text, newFileLineEnding).buildIndex(maxValueLength);
    cacheValid = true;
  }

  // The view the reads use: the pending batch, or the file as it is now. Caller holds the mutex.
  const IniIndex& view() const {
    if (batch) {
      if (batchIndexStale) {
        batchIndex = batch->buildIndex(maxValueLength);
        batchIndexStale = false;
      }
      return batchIndex;
    }
    refresh();
    return index;
  }

  std::optional<std::string> lookup(std::string_view section, std::string_view key) const {
    const auto* found = view().find(section);
    if (found == nullptr) return std::nullopt;
    const auto it = found->values.find(ini_detail::foldName(ini_detail::trimBlanks(key)));
    if (it == found->values.end()) return std::nullopt;
    return it->second;
  }

  // The current file as an editable document. Caller holds the mutex.
  IniDocument loadDocument() const {
    refresh();
    if (state == IniFileState::Unreadable) {
      throw IniWriteError("cannot write INI file " + path.string() + ": the file cannot be read: " + error);
    }
    return IniDocument::parse(text, newFileLineEnding);
  }

  void store(const IniDocument& document) {
    std::string content;
    const bool byteOrderMark = batch && batchReplaces ? batchByteOrderMark : encoding == SourceEncoding::Utf8WithBom;
    if (byteOrderMark) content = "\xEF\xBB\xBF";
    content += document.text();
    try {
      writeFileAtomically(path, content, 0600);
    } catch (const FileError& e) {
      throw IniWriteError(e.what());
    }
    cacheValid = false;
  }

  template <typename Edit>
  void edit(Edit&& change) {
    std::lock_guard lock(mutex);
    if (batch) {
      change(*batch);
      batchIndexStale = true;
      return;
    }
    IniDocument document = loadDocument();
    change(document);
    store(document);
  }
};

IniFile::IniFile(std::filesystem::path path) : impl_(std::make_unique<Impl>()) { impl_->path = std::move(path); }
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

const std::filesystem::path& IniFile::path() const { return impl_->path; }

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
  std::lock_guard lock(impl_->mutex);
  auto value = impl_->lookup(section, key);
  return value ? std::move(*value) : std::string(def);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const {
  std::optional<std::string> value;
  {
    std::lock_guard lock(impl_->mutex);
    value = impl_->lookup(section, key);
  }
  if (!value) return def;
  if (const std::optional<int> number = ini_detail::parseIniInteger(*value)) return *number;
  if (impl_->malformedNumberReport && !value->empty()) impl_->malformedNumberReport(section, key, *value, def);
  return def;
}

void IniFile::setMalformedNumberReport(MalformedNumberReport report) {
  impl_->malformedNumberReport = std::move(report);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
  return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(std::string_view section) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->view().find(section) != nullptr;
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lookup(section, key).has_value();
}

std::vector<std::string> IniFile::readSections() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> names;
  for (const auto& section : impl_->view().sections()) names.push_back(section.name);
  return names;
}

std::vector<std::string> IniFile::readSectionKeys(std::string_view section) const {
  std::lock_guard lock(impl_->mutex);
  const auto* found = impl_->view().find(section);
  return found == nullptr ? std::vector<std::string>{} : found->keyNames;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
  impl_->edit([&](IniDocument& document) { document.setValue(section, key, value, impl_->exactValueWrites); });
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
  writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

void IniFile::deleteKey(std::string_view section, std::string_view key) {
  impl_->edit([&](IniDocument& document) { document.removeKey(section, key); });
}

void IniFile::eraseSection(std::string_view section) {
  impl_->edit([&](IniDocument& document) { document.removeSection(section); });
}

IniFileState IniFile::state() const {
  std::lock_guard lock(impl_->mutex);
  impl_->refresh();
  return impl_->state;
}

std::string IniFile::readError() const {
  std::lock_guard lock(impl_->mutex);
  impl_->refresh();
  return impl_->state == IniFileState::Unreadable ? impl_->error : std::string();
}

bool IniFile::readAsWindows1252() const {
  std::lock_guard lock(impl_->mutex);
  impl_->refresh();
  return impl_->encoding == SourceEncoding::Windows1252;
}

void IniFile::setNewFileLineEnding(IniLineEnding ending) {
  std::lock_guard lock(impl_->mutex);
  impl_->newFileLineEnding = ending;
  impl_->cacheValid = false;
}

void IniFile::setMaxValueLength(std::size_t length) {
  std::lock_guard lock(impl_->mutex);
  impl_->maxValueLength = length;
  impl_->cacheValid = false;
  impl_->batchIndexStale = true;
}

void IniFile::setExactValueWrites(bool on) {
  std::lock_guard lock(impl_->mutex);
  impl_->exactValueWrites = on;
}

bool IniFile::hasByteOrderMark() const {
  std::lock_guard lock(impl_->mutex);
  impl_->refresh();
  return impl_->encoding == SourceEncoding::Utf8WithBom;
}

std::string IniFile::text() const {
  std::lock_guard lock(impl_->mutex);
  if (impl_->batch) return impl_->batch->text();
  impl_->refresh();
  if (impl_->state == IniFileState::Unreadable) {
    throw IniWriteError("cannot read INI file " + impl_->path.string() + ": " + impl_->error);
  }
  return impl_->state == IniFileState::Missing ? std::string() : impl_->text;
}

void IniFile::beginBatchFromText(std::string_view text, bool byteOrderMark) {
  std::lock_guard lock(impl_->mutex);
  impl_->batch = IniDocument::parse(text, impl_->newFileLineEnding);
  impl_->batchReplaces = true;
  impl_->batchByteOrderMark = byteOrderMark;
  impl_->batchIndexStale = true;
}

void IniFile::beginBatch() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->batch) return;
  impl_->batch = impl_->loadDocument();
  impl_->batchReplaces = false;
  impl_->batchIndexStale = true;
}

void IniFile::commitBatch() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->batch) return;
  impl_->store(*impl_->batch);  // on failure the batch stays pending
  impl_->batch.reset();
}

void IniFile::discardBatch() {
  std::lock_guard lock(impl_->mutex);
  impl_->batch.reset();
}

bool IniFile::inBatch() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->batch.has_value();
}

}  // namespace harvelo
