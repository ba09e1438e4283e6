#include "platform/dbase/dbf_header.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <set>
#include <string_view>

#include "common/text/ascii_case.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/little_endian.h"
#include "platform/dbase/posix_file.h"

namespace harvelo::dbase {

namespace {

void putPrefix(std::string& out, const DbfHeader& h) {
  out[0] = static_cast<char>(h.version);
  out[1] = static_cast<char>(std::clamp(h.updateYear - 1900, 0, 255));
  out[2] = static_cast<char>(h.updateMonth);
  out[3] = static_cast<char>(h.updateDay);
  put32(&out[4], h.recordCount);
  put16(&out[8], h.headerLength);
  put16(&out[10], h.recordLength);
  out[14] = static_cast<char>(h.incompleteTransaction);
  out[28] = static_cast<char>(h.productionIndex);
  out[29] = static_cast<char>(h.languageDriver);
}

void stampToday(DbfHeader& h) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  h.updateYear = tm.tm_year + 1900;
  h.updateMonth = tm.tm_mon + 1;
  h.updateDay = tm.tm_mday;
}

// Formats that share the .dbf extension but not the dBase layout, named in the refusal.
void refuseOtherFormats(const std::string& what, std::uint8_t version) {
  const char* format = nullptr;
  if (version == 0x30 || version == 0x31 || version == 0x32)
    format = "Visual FoxPro tables";
  else if (version == 0xF5)
    format = "FoxPro tables with .fpt memo files";
  else if (version == 0xFB)
    format = "FoxBASE tables";
  else if (version == 0x02)
    format = "dBase II tables";
  else if (version == 0x04 || version == 0x8C)
    format = "dBase 7 tables";
  if (format) fail(ErrorCode::Unsupported, what + ": " + format + " are not supported");
}

bool isKnownType(char type) {
  return std::string_view("CNFDLMBGP").find(type) != std::string_view::npos;
}

// A field type byte as the refusal shows it, with the meaning other programs give it.
std::string typeName(char type) {
  struct Known {
    char type;
    const char* meaning;
  };
  static constexpr Known kOthers[] = {
      {'Y', "FoxPro currency"}, {'T', "FoxPro date and time"}, {'I', "FoxPro integer"},
      {'V', "FoxPro varchar"},  {'Q', "FoxPro varbinary"},      {'W', "FoxPro blob"},
      {'0', "FoxPro null flags"}, {'@', "dBase 7 timestamp"},   {'+', "dBase 7 autoincrement"},
      {'O', "dBase 7 double"},
  };
  const bool printable = type > ' ' && type < 0x7F;
  std::string name = printable ? "'" + std::string(1, type) + "'" : "byte " + std::to_string(static_cast<unsigned char>(type));
  for (const auto& k : kOthers)
    if (k.type == type) name += std::string(" (") + k.meaning + ")";
  return name;
}

}  // namespace

bool isMemoType(char type) { return type == 'M' || type == 'B' || type == 'G' || type == 'P'; }

bool DbfHeader::hasMemo() const {
  return std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) { return isMemoType(f.type); });
}

int DbfHeader::level() const {
  switch (version) {
    case 0x83: return 3;
    case 0x05: return 5;
    case 0x04:
    case 0x8C: return 7;
    case 0x8B:
    case 0x7B:
    case 0xCB:
    case 0x43:
    case 0x63: return 4;
    default: return hasMemo() ? 4 : (version == 0x03 ? 4 : 3);
  }
}

int DbfHeader::fieldIndex(const std::string& name) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i].name;
    if (f.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < f.size() && same; ++k) same = text::asciiUpper(f[k]) == text::asciiUpper(name[k]);
    if (same) return static_cast<int>(i);
  }
  return -1;
}

DbfHeader readDbfHeader(const PosixFile& file) {
  const std::string what = file.path().string();
  std::uint64_t fileSize = file.size();
  unsigned char prefix[32];
  if (fileSize >= 1 && file.readAt(0, prefix, 1)) refuseOtherFormats(what, prefix[0]);
  if (fileSize < 33 || !file.readAt(0, prefix, 32)) fail(ErrorCode::HeaderCorrupt, what + ": file shorter than a table header");
  DbfHeader h;
  h.version = prefix[0];
  h.updateYear = 1900 + prefix[1];
  h.updateMonth = prefix[2];
  h.updateDay = prefix[3];
  h.recordCount = get32(prefix + 4);
  h.headerLength = get16(prefix + 8);
  h.recordLength = get16(prefix + 10);
  h.incompleteTransaction = prefix[14];
  h.productionIndex = prefix[28];
  h.languageDriver = prefix[29];
  if ((h.version & 0x07) != 0x03 && (h.version & 0x07) != 0x04 && (h.version & 0x07) != 0x05)
    fail(ErrorCode::HeaderCorrupt, what + ": unknown version byte " + std::to_string(h.version));
  if (h.headerLength < 65 || h.headerLength > fileSize)
    fail(ErrorCode::HeaderCorrupt, what + ": header length " + std::to_string(h.headerLength) + " does not fit the file");
  if (h.recordLength < 2) fail(ErrorCode::HeaderCorrupt, what + ": record length " + std::to_string(h.recordLength));
  std::string descriptors(h.headerLength - 32, '\0');
  if (!file.readAt(32, descriptors.data(), descriptors.size())) fail(ErrorCode::HeaderCorrupt, what + ": header truncated");
  int offset = 1;
  std::set<std::string> names;
  std::size_t pos = 0;
  for (;;) {
    if (pos >= descriptors.size()) fail(ErrorCode::HeaderCorrupt, what + ": field list has no terminator");
    if (static_cast<unsigned char>(descriptors[pos]) == 0x0D) break;
    if (pos + 32 > descriptors.size()) fail(ErrorCode::HeaderCorrupt, what + ": field descriptor truncated");
    const auto* d = reinterpret_cast<const unsigned char*>(descriptors.data() + pos);
    FieldDef f;
    int nameLength = 0;
    while (nameLength < 11 && d[nameLength] != 0) ++nameLength;
    f.name.assign(reinterpret_cast<const char*>(d), static_cast<std::size_t>(nameLength));
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.type = text::asciiUpper(static_cast<char>(d[11]));
    if (!isKnownType(f.type))
      fail(ErrorCode::Unsupported, what + ": field " + f.name + " has type " + typeName(f.type) +
                                       "; dBase tables hold the types C, N, F, D, L, M, B, G and P");
    f.length = d[16];
    f.decimals = d[17];
    if (f.type == 'C' && f.decimals > 0 && h.version != 0x83) {
      // Character fields wider than 255 keep the high byte in the decimals byte.
      f.length += f.decimals * 256;
      f.decimals = 0;
    }
    if (f.name.empty()) fail(ErrorCode::HeaderCorrupt, what + ": field " + std::to_string(h.fields.size() + 1) + " has no name");
    if (f.length == 0) fail(ErrorCode::HeaderCorrupt, what + ": field " + f.name + " has length 0");
    if (!names.insert(text::asciiUpper(f.name)).second) fail(ErrorCode::HeaderCorrupt, what + ": field " + f.name + " defined twice");
    h.offsets.push_back(offset);
    offset += f.length;
    h.fields.push_back(std::move(f));
    pos += 32;
  }
  if (h.fields.empty()) fail(ErrorCode::HeaderCorrupt, what + ": table has no fields");
  if (offset != h.recordLength)
    fail(ErrorCode::HeaderCorrupt, what + ": record length " + std::to_string(h.recordLength) +
                                       " differs from the field widths (" + std::to_string(offset) + ")");
  std::uint64_t needed = h.headerLength + static_cast<std::uint64_t>(h.recordCount) * h.recordLength;
  if (needed > fileSize) fail(ErrorCode::FileCorrupt, recordsCutShort(what, h, fileSize));
  return h;
}

std::string recordsCutShort(const std::string& what, const DbfHeader& header, std::uint64_t fileSize) {
  const std::uint64_t held = fileSize > header.headerLength ? (fileSize - header.headerLength) / header.recordLength : 0;
  return what + ": header names " + std::to_string(header.recordCount) + " records but the file holds " +
         std::to_string(held);
}

DbfHeader makeDbfHeader(const std::vector<FieldDef>& fields, int level, std::uint8_t languageDriver) {
  if (fields.empty()) fail(ErrorCode::InvalidParameter, "a table needs at least one field");
  if (level != 3 && level != 4 && level != 5 && level != 7)
    fail(ErrorCode::InvalidParameter, "dBase level " + std::to_string(level) + " is not supported");
  if (level == 7) level = 5;
  DbfHeader h;
  h.languageDriver = languageDriver;
  std::set<std::string> names;
  int offset = 1;
  for (const auto& in : fields) {
    FieldDef f = in;
    f.name = text::asciiUpper(f.name);
    f.type = text::asciiUpper(f.type);
    const std::string where = "field " + (f.name.empty() ? std::string("(no name)") : f.name);
    bool nameOk = !f.name.empty() && f.name.size() <= 10 && (std::isalpha(static_cast<unsigned char>(f.name[0])) || f.name[0] == '_');
    for (char c : f.name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') nameOk = false;
    if (!nameOk) fail(ErrorCode::InvalidParameter, where + ": a name is 1 to 10 letters, digits or '_', starting with a letter");
    if (!names.insert(f.name).second) fail(ErrorCode::DuplicateName, where + " is defined twice");
    switch (f.type) {
      case 'C':
        if (f.length < 1 || f.length > 254) fail(ErrorCode::InvalidParameter, where + ": character width must be 1 to 254");
        f.decimals = 0;
        break;
      case 'N':
      case 'F':
        if (f.length == 0) {
          f.length = 20;
          f.decimals = 4;
        }
        if (f.length < 1 || f.length > 20) fail(ErrorCode::InvalidParameter, where + ": numeric width must be 1 to 20");
        if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2))
          fail(ErrorCode::InvalidParameter, where + ": decimals do not fit the width");
        break;
      case 'D': f.length = 8; f.decimals = 0; break;
      case 'L': f.length = 1; f.decimals = 0; break;
      case 'M':
      case 'B':
      case 'G':
      case 'P':
        if (level == 3 && f.type != 'M') fail(ErrorCode::InvalidParameter, where + ": dBase III tables hold only text memos");
        f.length = 10;
        f.decimals = 0;
        break;
      default:
        fail(ErrorCode::InvalidParameter, where + ": field type '" + std::string(1, f.type) + "' is not supported");
    }
    h.offsets.push_back(offset);
    offset += f.length;
    h.fields.push_back(f);
  }
  if (offset > 32767) fail(ErrorCode::InvalidParameter, "record wider than 32767 bytes");
  h.recordLength = static_cast<std::uint16_t>(offset);
  h.headerLength = static_cast<std::uint16_t>(32 + 32 * h.fields.size() + 1);
  bool memo = h.hasMemo();
  h.version = level == 3 ? (memo ? 0x83 : 0x03) : level == 4 ? (memo ? 0x8B : 0x03) : (memo ? 0x8B : 0x05);
  if (level == 5 && !memo) h.version = 0x05;
  stampToday(h);
  return h;
}

std::string serializeDbfHeader(const DbfHeader& header) {
  std::string out(header.headerLength, '\0');
  putPrefix(out, header);
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const auto& f = header.fields[i];
    char* d = out.data() + 32 + 32 * i;
    std::copy_n(f.name.data(), std::min<std::size_t>(f.name.size(), 10), d);
    d[11] = f.type;
    d[16] = static_cast<char>(f.length & 0xFF);
    d[17] = static_cast<char>(f.type == 'C' ? (f.length >> 8) : f.decimals);
  }
  out[32 + 32 * header.fields.size()] = 0x0D;
  return out;
}

void writeDbfPrefix(PosixFile& file, DbfHeader& header) {
  stampToday(header);
  std::string out(32, '\0');
  unsigned char existing[32];
  if (file.readAt(0, existing, 32)) out.assign(reinterpret_cast<char*>(existing), 32);
  putPrefix(out, header);
  file.writeAt(0, out.data(), 32);
}

}  // namespace harvelo::dbase
