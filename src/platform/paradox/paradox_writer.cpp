#include "platform/paradox/paradox_writer.h"

#include <algorithm>

#include "platform/dbase/dbase_error.h"
#include "platform/paradox/px_document.h"

namespace harvelo::paradox {

using dbase::ErrorCode;
using dbase::fail;

namespace {

constexpr std::size_t kBlockHead = 6;

std::size_t perBlock(int blockSizeCode, int recordSize) {
  return (static_cast<std::size_t>(blockSizeCode) * 1024 - kBlockHead) / static_cast<std::size_t>(recordSize);
}

int keyLength(const TableLayout& layout) {
  int length = 0;
  for (int i = 0; i < layout.keyFields; ++i) length += layout.fields[static_cast<std::size_t>(i)].length;
  return length;
}

void fillFields(PxDocument& doc, pxfield_t* out, const std::vector<ParadoxField>& fields, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i].px_fname = doc.duplicate(fields[i].rawName);
    out[i].px_ftype = static_cast<char>(fields[i].type);
    out[i].px_flen = fields[i].length;
    out[i].px_fdc = fields[i].decimals;
  }
}

// Writes the primary index of the table `doc` (open in pxlib) into `px`.
void writeIndexFor(const TableLayout& layout, PxDocument& doc, const std::filesystem::path& px) {
  StdioFile pxFile(px, "w+b");
  PxDocument index;
  pxfield_t* keys = index.allocateFields(layout.keyFields);
  fillFields(index, keys, layout.fields, static_cast<std::size_t>(layout.keyFields));
  index.check(PX_create_fp(index.get(), keys, layout.keyFields, pxFile.get(), pxfFileTypPrimIndex), ErrorCode::WriteError,
              "creating " + px.string());
  pxhead_t* head = index.head();
  head->px_maxtablesize = layout.indexBlockSizeCode;
  head->px_sortorder = static_cast<char>(layout.sortOrder);
  head->px_fileversion = layout.fileVersion >= 70 ? 70 : 50;
  index.check(PX_write_primary_index(doc.get(), index.get()), ErrorCode::WriteError, "writing " + px.string());
  // pxlib writes its header with every record; this writes it also when there was none.
  index.check(PX_set_tablename(index.get(), layout.tableName.c_str()), ErrorCode::WriteError, "writing " + px.string());
  index.reset();
  pxFile.commit();
}

}  // namespace

void writePrimaryIndex(const TableLayout& layout, const std::filesystem::path& db, const std::filesystem::path& px) {
  StdioFile dbFile(db, "rb");
  PxDocument doc;
  doc.check(PX_open_fp(doc.get(), dbFile.get()), ErrorCode::HeaderCorrupt, db.string() + " is not a Paradox table");
  checkCapacity(layout, static_cast<std::size_t>(std::max(0, doc.head()->px_numrecords)));
  writeIndexFor(layout, doc, px);
}

int TableLayout::recordSize() const {
  int size = 0;
  for (const auto& f : fields) size += f.length;
  return size;
}

void checkCapacity(const TableLayout& layout, std::size_t records) {
  std::size_t per = perBlock(layout.blockSizeCode, layout.recordSize());
  if (per == 0) fail(ErrorCode::InvalidParameter, "records are larger than the table's blocks");
  std::size_t blocks = (records + per - 1) / per;
  if (blocks > 0xFFFF)
    fail(ErrorCode::InvalidParameter, std::to_string(records) + " records exceed what a Paradox table of this " +
                                          "block size can hold");
  if (layout.keyFields == 0) return;
  std::size_t entries = perBlock(layout.indexBlockSizeCode, keyLength(layout) + 6);
  if (blocks > entries * entries)
    fail(ErrorCode::InvalidParameter, "the primary index of " + std::to_string(records) +
                                          " records would need more than two levels, which this program cannot write");
}

void writeParadoxTable(const TableLayout& layout, const std::vector<std::string>& records, const std::filesystem::path& db,
                       const std::filesystem::path& px) {
  checkCapacity(layout, records.size());
  int size = layout.recordSize();
  int count = static_cast<int>(layout.fields.size());
  StdioFile dbFile(db, "w+b");
  PxDocument doc;
  pxfield_t* fields = doc.allocateFields(count);
  fillFields(doc, fields, layout.fields, layout.fields.size());
  doc.check(PX_create_fp(doc.get(), fields, count, dbFile.get(), layout.keyFields ? pxfFileTypIndexDB : pxfFileTypNonIndexDB),
            ErrorCode::WriteError, "creating " + db.string());
  if (layout.keyFields)
    doc.check(PX_set_value(doc.get(), "numprimkeys", static_cast<float>(layout.keyFields)), ErrorCode::WriteError,
              "setting the key of " + db.string());
  pxhead_t* head = doc.head();
  head->px_maxtablesize = layout.blockSizeCode;
  head->px_doscodepage = layout.codePage;
  head->px_sortorder = static_cast<char>(layout.sortOrder);
  head->px_fileversion = layout.fileVersion >= 70 ? 70 : 50;
  head->px_autoinc = layout.autoIncrement;
  doc.check(PX_set_tablename(doc.get(), layout.tableName.c_str()), ErrorCode::WriteError, "writing " + db.string());
  for (const auto& record : records) {
    if (static_cast<int>(record.size()) != size) fail(ErrorCode::InvalidParameter, "record of the wrong size");
    doc.check(PX_put_record(doc.get(), const_cast<char*>(record.data())), ErrorCode::WriteError,
              "writing a record to " + db.string());
  }
  doc.check(PX_set_tablename(doc.get(), layout.tableName.c_str()), ErrorCode::WriteError, "writing " + db.string());
  if (layout.keyFields) writeIndexFor(layout, doc, px);
  doc.reset();
  dbFile.commit();
}

}  // namespace harvelo::paradox
