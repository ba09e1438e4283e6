/*
 * Gives the Paradox engine tests a second, independent path to table files: tables are written
 * with pxlib, and blob data too large for its leader goes into a .mb file through MbFile. Written
 * tables are read back three ways: through pxlib's reader, through the primary-index walk in
 * checkPrimaryIndex, and through the small .mb reader in readBlobIndependently. Every pxlib call
 * reports errors through recordError into lastPxlibError. The writer clears that text before it
 * starts, so a failed assertion shows pxlib's latest message. The record layout is built field by
 * field with fieldLength, and the readers step through records with the same widths.
 */
#include "paradox_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "platform/paradox/mb_file.h"

namespace harvelo::paradox::test {

namespace fs = std::filesystem;

namespace {

// Holds the message of the most recent pxlib error or fatal report; warnings are ignored so they
// cannot hide it.
std::string lastPxlibError;

// Installed through PX_new2 on every pxdoc_t made here; a null message is stored as an empty
// string.
void recordError(pxdoc_t*, int type, const char* message, void*) {
  if (type != PX_Warning) lastPxlibError = message ? message : "";
}

// Little-endian unsigned 16-bit read, e.g. bytes 0x34 0x12 give 0x1234; callers cast to short
// where the stored value is signed.
int le16(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}

// Little-endian 32-bit read, built from the byte at at+3 down to at, so bytes 01 00 00 00 give 1.
std::uint32_t le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

// A big-endian short with its sign bit flipped (the numbers inside index records).
int flippedShort(const std::string& s, std::size_t at) {
  // Worked example: bytes 0x80 0x05 give 5.
  int v = ((static_cast<unsigned char>(s[at]) ^ 0x80) << 8) | static_cast<unsigned char>(s[at + 1]);
  return v;
}

// Byte width of a column in the record. Fixed-size types have set widths. A, M, B and G (and any
// other letter) use Column::length, so a memo declared with length 15 takes 15 bytes.
int fieldLength(const Column& c) {
  switch (c.type) {
    case 'S': return 2;
    case 'I': case '+': case 'D': case 'T': return 4;
    case 'N': case '$': case '@': return 8;
    case 'L': return 1;
    case '#': return 17;
    default: return c.length;
  }
}

// Maps the spec's type letter to pxlib's field type code.
int typeCode(char type) {
  switch (type) {
    case 'A': return pxfAlpha;
    case 'S': return pxfShort;
    case 'I': return pxfLong;
    case '+': return pxfAutoInc;
    case 'N': return pxfNumber;
    case '$': return pxfCurrency;
    case 'D': return pxfDate;
    case 'T': return pxfTime;
    case '@': return pxfTimestamp;
    case 'L': return pxfLogical;
    case 'M': return pxfMemoBLOb;
    case 'B': return pxfBLOb;
    case 'G': return pxfGraphic;
    case '#': return pxfBCD;
  }
  // An unknown letter fails the test without stopping it and is written as alpha, so the rest of
  // the table is still produced.
  ADD_FAILURE() << "unknown column type " << type;
  return pxfAlpha;
}

// Parses "YYYY-MM-DD" and returns pxlib's serial day number; callers subtract or add a fixed
// offset to convert to and from the stored day count.
long sdnOf(const std::string& date) {
  int y, m, d;
  std::sscanf(date.c_str(), "%d-%d-%d", &y, &m, &d);
  return PX_GregorianToSdn(y, m, d);
}

// Worked example: "08:30:15" gives (8*3600 + 30*60 + 15) * 1000 = 30615000. Parts that are missing
// stay 0.
long millisecondsOf(const std::string& time) {
  int h = 0, mi = 0, s = 0;
  std::sscanf(time.c_str(), "%d:%d:%d", &h, &mi, &s);
  return (h * 3600L + mi * 60L + s) * 1000L;
}

// The inverse of sdnOf, formatted with a zero-padded four-digit year.
std::string dateOf(long sdn) {
  int y, m, d;
  PX_SdnToGregorian(sdn, &y, &m, &d);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
  return buffer;
}

// The inverse of millisecondsOf: 30615000 gives "08:30:15". Hours are not wrapped at 24.
std::string timeOf(long ms) {
  char buffer[32];
  long s = ms / 1000;
  std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buffer;
}

// Builds pxlib's field descriptions for the first count columns. The index passes keyFields here,
// so only the key columns are described for the .px.
pxfield_t* makeFields(pxdoc_t* doc, const std::vector<Column>& columns, std::size_t count) {
  // Memory comes from the document's own allocator and PX_strdup, and the array is handed to
  // PX_create_fp without being freed here.
  auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * count, "test fields"));
  for (std::size_t i = 0; i < count; ++i) {
    fields[i].px_fname = PX_strdup(doc, columns[i].name.c_str());
    fields[i].px_ftype = static_cast<char>(typeCode(columns[i].type));
    fields[i].px_flen = fieldLength(columns[i]);
    fields[i].px_fdc = static_cast<char>(columns[i].decimals);
  }
  return fields;
}

}  // namespace

// Returns the whole file as bytes; a file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces the file's contents completely (trunc), in binary mode.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void writePxlibTable(const fs::path& db, const TableSpec& spec, const std::vector<Row>& rows,
                     const std::vector<RawCell>& rawCells) {
  lastPxlibError.clear();
  pxdoc_t* doc = PX_new2(recordError, nullptr, nullptr, nullptr);
  // "w+b" creates the file or truncates an existing one, so a table can be rewritten at the same
  // path.
  FILE* fp = std::fopen(db.c_str(), "w+b");
  ASSERT_NE(fp, nullptr);
  std::size_t n = spec.columns.size();
  // The file type follows keyFields: an indexed data file when there is a key, otherwise a
  // non-indexed one.
  ASSERT_EQ(PX_create_fp(doc, makeFields(doc, spec.columns, n), static_cast<int>(n), fp,
                         spec.keyFields ? pxfFileTypIndexDB : pxfFileTypNonIndexDB),
            0)
      << lastPxlibError;
  if (spec.keyFields) PX_set_value(doc, "numprimkeys", static_cast<float>(spec.keyFields));
  // The code page and block size code are set straight in the header after creation; the index
  // header below gets the same block size code.
  doc->px_head->px_doscodepage = spec.codePage;
  doc->px_head->px_maxtablesize = spec.blockSizeCode;
  // Stays empty until a blob does not fit its leader, so tables with only small blobs get no .mb
  // file.
  std::unique_ptr<MbFile> mb;
  fs::path mbPath = fs::path(db).replace_extension(".mb");
  int size = PX_get_recordsize(doc);
  std::string record(static_cast<std::size_t>(size), '\0');
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    // Each row starts from zero bytes, so cells that are absent, nullopt or "" stay as all-zero
    // bytes, which the readers treat as blank.
    std::fill(record.begin(), record.end(), '\0');
    char* p = record.data();
    for (std::size_t i = 0; i < n; ++i) {
      const Column& c = spec.columns[i];
      int len = fieldLength(c);
      if (i < row.size() && row[i] && !row[i]->empty()) {
        std::string v = *row[i];
        switch (c.type) {
          case 'A': PX_put_data_alpha(doc, p, len, v.data()); break;
          case 'S': PX_put_data_short(doc, p, 2, static_cast<short>(std::stoi(v))); break;
          case 'I': case '+': PX_put_data_long(doc, p, 4, std::stoi(v)); break;
          case 'N': case '$': PX_put_data_double(doc, p, 8, std::stod(v)); break;
          case 'D': {
            // The search starts at position 1, so the minus of a day number such as "-366" is not
            // taken as a date separator; "1998-05-12" has a dash at 4 and goes through sdnOf.
            const bool dayNumber = v.find('-', 1) == std::string::npos;
            PX_put_data_long(doc, p, 4, dayNumber ? std::stoi(v) : static_cast<int>(sdnOf(v) - 1721425));
            break;
          }
          case '#': PX_put_data_bcd(doc, p, c.decimals, v.data()); break;
          case 'T': PX_put_data_long(doc, p, 4, static_cast<int>(millisecondsOf(v))); break;
          case '@':
            // A timestamp is days times 86400000 ms plus the time of day. For "2001-02-03
            // 04:05:06", the time after position 11 adds 14706000. A date of 10 characters alone
            // adds 0.
            PX_put_data_double(doc, p, 8,
                               static_cast<double>(sdnOf(v.substr(0, 10)) - 1721425) * 86400000.0 +
                                   static_cast<double>(v.size() > 11 ? millisecondsOf(v.substr(11)) : 0));
            break;
          case 'L': PX_put_data_byte(doc, p, 1, v == "T" ? 1 : 0); break;
          // M, B and G columns: the stored form is either the data inside the leader or a
          // reference into the .mb file.
          default: {
            bool graphic = c.type == 'G';
            std::string bytes;
            // The leader is len - 10 bytes, and graphics need 8 more bytes. With Notiz M15 (5-byte
            // leader), "kurz" fits inline but 300 bytes go to the .mb. With Bild G10 (no leader),
            // every non-empty picture goes to the .mb.
            if (v.size() + (graphic ? 8 : 0) <= static_cast<std::size_t>(len - 10)) {
              bytes = MbFile::storeInLeader(v, len, graphic);
            } else {
              if (!mb) {
                MbFile::create(mbPath);
                mb = std::make_unique<MbFile>(mbPath, true);
              }
              bytes = mb->store(v, len, graphic);
            }
            std::memcpy(p, bytes.data(), bytes.size());
          }
        }
      }
      // Raw cells are copied after the value, so they replace it, and they are cut to the field's
      // width: a 4-byte raw time fills a T field exactly.
      for (const auto& raw : rawCells)
        if (raw.row == r && raw.column == i) std::memcpy(p, raw.bytes.data(), std::min<std::size_t>(raw.bytes.size(), static_cast<std::size_t>(len)));
      // Fields sit back to back. In the blob table, Name takes bytes 0–9, Notiz 10–24, Bild 25–34
      // and Daten 35–54, which are the offsets expectRecords cuts out.
      p += len;
    }
    ASSERT_GE(PX_put_record(doc, record.data()), 0) << lastPxlibError;
  }
  // The .mb data is flushed only after every record has been put.
  if (mb) mb->flush();
  PX_set_tablename(doc, db.filename().c_str());  // writes the header also when there are no records
  if (spec.keyFields) {
    pxdoc_t* index = PX_new2(recordError, nullptr, nullptr, nullptr);
    FILE* ip = std::fopen(fs::path(db).replace_extension(".px").c_str(), "w+b");
    // The index is described by the leading keyFields columns only.
    ASSERT_EQ(PX_create_fp(index, makeFields(index, spec.columns, static_cast<std::size_t>(spec.keyFields)),
                           spec.keyFields, ip, pxfFileTypPrimIndex),
              0);
    index->px_head->px_maxtablesize = spec.blockSizeCode;
    // pxlib builds the .px from the records already in doc.
    ASSERT_EQ(PX_write_primary_index(doc, index), 0) << lastPxlibError;
    PX_delete(index);
    std::fclose(ip);
  }
  PX_delete(doc);
  std::fclose(fp);
}

std::vector<std::vector<std::string>> pxlibRows(const fs::path& db) {
  std::vector<std::vector<std::string>> rows;
  pxdoc_t* doc = PX_new2(recordError, nullptr, nullptr, nullptr);
  FILE* fp = std::fopen(db.c_str(), "rb");
  // EXPECT rather than ASSERT because the function returns a value; a failed open returns no rows,
  // so the caller's size check fails.
  EXPECT_NE(fp, nullptr);
  if (!fp) return rows;
  EXPECT_EQ(PX_open_fp(doc, fp), 0) << lastPxlibError;
  int n = PX_get_num_fields(doc);
  std::string record(static_cast<std::size_t>(PX_get_recordsize(doc)), '\0');
  for (int r = 0; r < PX_get_num_records(doc); ++r) {
    EXPECT_NE(PX_get_record(doc, r, record.data()), nullptr) << lastPxlibError;
    std::vector<std::string> row;
    char* p = record.data();
    // Walks the fields with pxlib's own px_flen, the same widths the writer used.
    for (int i = 0; i < n; ++i) {
      pxfield_t* f = PX_get_field(doc, i);
      std::string text;
      switch (f->px_ftype) {
        case pxfAlpha: {
          char* v = nullptr;
          // A result that is not above zero leaves the cell as "", which is how blank values show.
          // Strings pxlib hands back are released with the document's free.
          if (PX_get_data_alpha(doc, p, f->px_flen, &v) > 0 && v) {
            text = v;
            doc->free(doc, v);
          }
          break;
        }
        case pxfShort: {
          short v;
          if (PX_get_data_short(doc, p, 2, &v) > 0) text = std::to_string(v);
          break;
        }
        case pxfLong: case pxfAutoInc: case pxfDate: case pxfTime: {
          long v;
          if (PX_get_data_long(doc, p, 4, &v) > 0)
            text = f->px_ftype == pxfDate ? dateOf(v + 1721425) : f->px_ftype == pxfTime ? timeOf(v) : std::to_string(v);
          break;
        }
        case pxfNumber: case pxfCurrency: case pxfTimestamp: {
          double v;
          if (PX_get_data_double(doc, p, 8, &v) > 0) {
            if (f->px_ftype == pxfTimestamp) {
              auto ms = static_cast<long long>(v);
              // The millisecond count is split into whole days and the remainder within the day,
              // the reverse of the writer's timestamp formula.
              text = dateOf(static_cast<long>(ms / 86400000) + 1721425) + " " + timeOf(static_cast<long>(ms % 86400000));
            } else {
              std::ostringstream out;
              // Default stream formatting prints up to six significant digits, so 3.25 reads as
              // "3.25".
              out << v;
              text = out.str();
            }
          }
          break;
        }
        case pxfLogical: {
          char v;
          if (PX_get_data_byte(doc, p, 1, &v) > 0) text = v ? "T" : "F";
          break;
        }
        case pxfBCD: {
          char* v = nullptr;
          if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(p), f->px_fdc, &v) > 0 && v) {
            text = v;
            doc->free(doc, v);
          }
          break;
        }
        // Blob and graphic fields are not read; only their presence is shown.
        default: text = "<blob>";
      }
      row.push_back(text);
      p += f->px_flen;
    }
    rows.push_back(row);
  }
  PX_delete(doc);
  std::fclose(fp);
  return rows;
}

std::string pxlibAttachIndex(const fs::path& db, const fs::path& px) {
  lastPxlibError.clear();
  pxdoc_t* doc = PX_new2(recordError, nullptr, nullptr, nullptr);
  pxdoc_t* index = PX_new2(recordError, nullptr, nullptr, nullptr);
  FILE* fp = std::fopen(db.c_str(), "rb");
  FILE* ip = std::fopen(px.c_str(), "rb");
  std::string error;
  if (!fp || !ip) {
    error = "cannot open the files";
  } else if (PX_open_fp(doc, fp) < 0 || PX_open_fp(index, ip) < 0 || PX_read_primary_index(index) < 0 ||
             PX_add_primary_index(doc, index) < 0) {
    error = lastPxlibError.empty() ? "pxlib refused the index" : lastPxlibError;
  }
  PX_delete(doc);  // deletes the attached index too
  // When an error occurred, the index was not attached to doc, so it is deleted on its own.
  if (!error.empty()) PX_delete(index);
  if (fp) std::fclose(fp);
  if (ip) std::fclose(ip);
  return error;
}

std::string checkPrimaryIndex(const fs::path& dbPath, const fs::path& pxPath) {
  std::string db = readFile(dbPath), px = readFile(pxPath);
  // Both headers are read at fixed offsets below 0x80, so shorter files are rejected before any
  // read.
  if (db.size() < 0x80 || px.size() < 0x80) return "file too short";
  // The record size is at 0, the header size at 2, and the block size is byte 5 times 1024. Data
  // block b, counted from 1, starts at header + (b - 1) * block.
  int dbHeader = le16(db, 2), dbBlock = static_cast<unsigned char>(db[5]) * 1024, recordSize = le16(db, 0);
  int pxHeader = le16(px, 2), pxBlock = static_cast<unsigned char>(px[5]) * 1024, entrySize = le16(px, 0);
  // An index entry is the key followed by six bytes; the first four are read as child block and
  // record count.
  int keyLength = entrySize - 6;
  // The root index block number sits at 0x1E and the number of index levels at 0x20.
  int root = le16(px, 0x1E), levels = static_cast<unsigned char>(px[0x20]);
  // The data blocks in chain order.
  std::vector<int> chain;
  // Follows the chain from the block number at 0x0E through each block's next-block short at
  // offset 0 until it reaches 0. The guard caps the walk at 70000 steps.
  for (int b = le16(db, 0x0E), guard = 0; b != 0 && guard < 70000; ++guard) {
    std::size_t at = static_cast<std::size_t>(dbHeader + (b - 1) * dbBlock);
    // Offset 4 holds a signed short; blocks where it is negative hold no records and are left out
    // of the chain.
    if (static_cast<short>(le16(db, at + 4)) >= 0) chain.push_back(b);
    b = le16(db, at);
  }
  auto blockRecords = [&](int b) {
    std::size_t at = static_cast<std::size_t>(dbHeader + (b - 1) * dbBlock);
    // That short is the offset of the last record. With a record size of 55, a value of 110 gives
    // 3 records, 0 gives 1 and -55 gives 0.
    return static_cast<short>(le16(db, at + 4)) / recordSize + 1;
  };
  auto firstKey = [&](int b) {
    return db.substr(static_cast<std::size_t>(dbHeader + (b - 1) * dbBlock + 6), static_cast<std::size_t>(keyLength));
  };
  std::vector<int> leaves;
  std::string fault;
  // Returns (first key, records) of an index block at `level`.
  std::function<std::pair<std::string, long>(int, int)> visit = [&](int block, int level) -> std::pair<std::string, long> {
    std::size_t at = static_cast<std::size_t>(pxHeader + (block - 1) * pxBlock);
    if (at + 6 > px.size()) {
      fault = "index block " + std::to_string(block) + " outside the file";
      return {};
    }
    // Entries per index block are counted the same way, from the short at offset 4 of the block.
    int entries = static_cast<short>(le16(px, at + 4)) / entrySize + 1;
    std::string first;
    long total = 0;
    for (int e = 0; e < entries && fault.empty(); ++e) {
      std::size_t entry = at + 6 + static_cast<std::size_t>(e * entrySize);
      std::string key = px.substr(entry, static_cast<std::size_t>(keyLength));
      // The child block and count follow the key as big-endian shorts with flipped sign bits.
      int child = flippedShort(px, entry + static_cast<std::size_t>(keyLength));
      int count = flippedShort(px, entry + static_cast<std::size_t>(keyLength) + 2);
      if (e == 0) first = key;
      std::string childKey;
      long childCount;
      // Entries at level 1 point at data blocks and are checked against the block's first key and
      // record count. Higher levels recurse and compare against the child's first key and summed
      // counts.
      if (level == 1) {
        leaves.push_back(child);
        childKey = firstKey(child);
        childCount = blockRecords(child);
      } else {
        auto [k, c] = visit(child, level - 1);
        childKey = k;
        childCount = c;
      }
      if (childKey != key) fault = "entry " + std::to_string(e) + " of index block " + std::to_string(block) + " has another key than its child";
      if (childCount != count) fault = "entry " + std::to_string(e) + " of index block " + std::to_string(block) + " counts " + std::to_string(count) + " records, its child holds " + std::to_string(childCount);
      // The sum uses the counts the entries state, so a parent is compared with what its children
      // claim.
      total += count;
    }
    return {first, total};
  };
  // An empty data chain passes only when the index has no levels or the 16-bit value at offset 6
  // of the .px is zero.
  if (chain.empty()) return levels == 0 || le16(px, 6) == 0 ? "" : "index of an empty table has entries";
  // The root's own key and total are not compared with anything; only faults and the collected
  // leaves decide.
  visit(root, levels);
  if (!fault.empty()) return fault;
  // Leaves are gathered in visiting order and must match the chain exactly, so an index that skips
  // a block or orders blocks differently fails.
  if (leaves != chain) return "the index leaves do not cover the data blocks in chain order";
  return "";
}

std::string readBlobIndependently(const std::string& mb, const std::string& field) {
  // The last 10 bytes of the field are a 4-byte pointer, a 4-byte length and 2 bytes not read
  // here; the bytes before them are the leader.
  std::size_t leader = field.size() - 10;
  std::uint32_t pointer = le32(field, leader), length = le32(field, leader + 4);
  if (length == 0) return "";
  // A pointer with all upper 24 bits zero means the data lies in the leader. "kurz" in Notiz's
  // 5-byte leader reads back as the field's first 4 bytes.
  if ((pointer & 0xFFFFFF00u) == 0) return field.substr(0, length);
  // The upper bits give the byte offset of the block in the .mb, and the low byte an index within
  // it.
  std::size_t block = pointer & 0xFFFFFF00u;
  int index = static_cast<int>(pointer & 0xFF);
  // A block whose first byte is 2 holds a single blob, starting 9 bytes into the block.
  if (mb[block] == 2) return mb.substr(block + 9, length);
  // Otherwise the block is sub-allocated: 5-byte entries start at offset 12, and the first byte of
  // an entry times 16 is the data's offset in the block. Index 3 reads the entry at block + 27; if
  // its first byte is 5, the data starts at block + 80.
  std::size_t entry = block + 12 + 5 * static_cast<std::size_t>(index);
  std::size_t start = static_cast<unsigned char>(mb[entry]) * 16u;
  return mb.substr(block + start, length);
}

}  // namespace harvelo::paradox::test
