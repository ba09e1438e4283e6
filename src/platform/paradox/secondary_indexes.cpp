#include "platform/paradox/secondary_indexes.h"

#include <map>

#include "common/text/ascii_case.h"
#include "platform/dbase/code_page.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/little_endian.h"
#include "platform/dbase/posix_file.h"
#include "platform/paradox/paradox_files.h"

namespace harvelo::paradox {

namespace fs = std::filesystem;

namespace {

struct IndexHeader {
  std::string label;
  std::vector<int> fields;  // 0-based field positions in the table
};

// The label and the fields of a secondary index, read from its .Xnn/.XGn header: after the field names come
// one number per field (the first ones the table's field numbers of the indexed fields), the sort-order
// name and the label. Empty when the header cannot be read.
IndexHeader readIndexHeader(const fs::path& file, int keyFields) {
  try {
    dbase::PosixFile in(file, dbase::PosixFile::Mode::ReadOnly);
    std::string head(0x78, '\0');
    if (!in.readAt(0, head.data(), head.size())) return {};
    const auto* h = reinterpret_cast<const unsigned char*>(head.data());
    std::size_t headerSize = dbase::get16(h + 2);
    int fields = dbase::get16(h + 0x21);
    int version = h[0x39];
    if (headerSize < 0x78 || headerSize > 0x10000 || fields <= 0 || fields > 255) return {};
    std::string all(headerSize, '\0');
    if (!in.readAt(0, all.data(), all.size())) return {};
    std::size_t pos = (version >= 5 ? 0x78 : 0x58) + 2 * fields + 4 + 4 * fields + (version >= 12 ? 261 : 79);
    auto skipText = [&](std::string* out) {
      std::size_t end = all.find('\0', pos);
      if (end == std::string::npos) return false;
      if (out) *out = all.substr(pos, end - pos);
      pos = end + 1;
      return true;
    };
    for (int i = 0; i < fields; ++i)
      if (!skipText(nullptr)) return {};
    IndexHeader result;
    if (pos + 2 * static_cast<std::size_t>(fields) > all.size()) return {};
    int indexed = fields - keyFields - 1;  // the index's own fields; then the key fields and "Hint"
    for (int i = 0; i < indexed; ++i)
      result.fields.push_back(dbase::get16(all.data() + pos + 2 * static_cast<std::size_t>(i)) - 1);
    pos += 2 * static_cast<std::size_t>(fields);
    if (pos >= all.size() || !skipText(nullptr) || pos >= all.size() || !skipText(&result.label)) return result;
    for (char c : result.label)
      if (static_cast<unsigned char>(c) < 0x20) result.label.clear();
    return result;
  } catch (const dbase::DbaseError&) {
    return {};
  }
}

}  // namespace

std::vector<SecondaryIndex> listSecondaryIndexes(const fs::path& db, const std::vector<ParadoxField>& fields,
                                                 int keyFields, const dbase::CodePage& page) {
  // One entry per index: its .X file, or its .Y file when the .X file is missing.
  std::map<std::string, fs::path> byCode;
  for (const auto& file : secondaryIndexFiles(db)) {
    std::string ext = text::asciiUpper(file.extension().string());
    std::string code = ext.substr(2);
    if (ext[1] == 'X' || !byCode.count(code)) byCode[code] = file;
  }
  std::vector<SecondaryIndex> result;
  for (const auto& [code, file] : byCode) {
    IndexHeader header;
    if (text::asciiUpper(file.extension().string())[1] == 'X') header = readIndexHeader(file, keyFields);
    std::string name = page.toUtf8(header.label);
    std::vector<int> indexed;
    for (int f : header.fields)
      if (f >= 0 && f < static_cast<int>(fields.size())) indexed.push_back(f);
    if (code[0] != 'G') {
      std::size_t number = std::stoul(code, nullptr, 16);
      if (number >= 1 && number <= fields.size()) {
        if (name.empty()) name = fields[number - 1].name;
        indexed = {static_cast<int>(number - 1)};
      }
    }
    if (name.empty()) name = file.filename().string();
    result.push_back({name, file, indexed});
  }
  return result;
}

}  // namespace harvelo::paradox
