#pragma once
// Helpers of the Paradox engine tests. Tables are written by pxlib directly (an independent writer, fed
// with the record bytes that pxlib's own put functions make), their blob fields by our .mb code; tables
// written by the engine are checked with pxlib's reader, with a small .mb reader of the tests' own and
// with a walk through the primary index, both made from the published description of the file formats.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbase/dbase_error.h"

extern "C" {
#include <paradox.h>
}

namespace harvelo::paradox::test {

struct Column {
  std::string name;
  char type;         // A S I + N $ D T @ L M B G #
  int length = 0;    // A: characters; M, B, G: leader + 10; others: ignored
  int decimals = 0;  // #: digits after the decimal point
};

// A cell: its text ("" or std::nullopt: blank). Dates "YYYY-MM-DD" or a day number ("-366", day 1 being
// 0001-01-01), times "HH:MM:SS", logicals "T"/"F", BCD numbers as decimals. Alpha text is given in the
// table's code page; blob fields take the bytes to store.
using Row = std::vector<std::optional<std::string>>;

// Stored bytes put into a record as they are, in place of the cell's value: what some writer left there.
struct RawCell {
  std::size_t row;
  std::size_t column;
  std::string bytes;
};

struct TableSpec {
  std::vector<Column> columns;
  int keyFields = 0;
  int codePage = 1252;
  int blockSizeCode = 2;
};

// Writes name.db (and name.px for a keyed table, name.mb when a blob does not fit its leader) with pxlib.
// Rows of a keyed table must come in key order.
void writePxlibTable(const std::filesystem::path& db, const TableSpec& spec, const std::vector<Row>& rows,
                     const std::vector<RawCell>& rawCells = {});

// What pxlib reads from a table: per record, per field, pxlib's text of the value (alpha as stored, numbers
// and BCD as pxlib decodes them, so blank numbers show pxlib's own reading), blobs as "<blob>".
std::vector<std::vector<std::string>> pxlibRows(const std::filesystem::path& db);

// Opens the table and its .px with pxlib and attaches the index (pxlib checks the record counts).
// Returns pxlib's error text, "" when it succeeded.
std::string pxlibAttachIndex(const std::filesystem::path& db, const std::filesystem::path& px);

// Walks the primary index (.px) from its root: every entry's key must equal the first key of the block it
// points to and its count the records below it; the leaf entries must cover the data blocks in chain order.
// Returns "" or a description of the first fault.
std::string checkPrimaryIndex(const std::filesystem::path& db, const std::filesystem::path& px);

// The data of a blob field's bytes (leader + 10), read from the .mb bytes by the tests' own reader.
std::string readBlobIndependently(const std::string& mbBytes, const std::string& fieldBytes);

// The code and message of the engine error `action` throws (a test failure when it throws none).
template <class Action>
std::pair<dbase::ErrorCode, std::string> errorOf(Action action) {
  try {
    action();
  } catch (const dbase::DbaseError& e) {
    return {e.code(), e.what()};
  }
  ADD_FAILURE() << "no error";
  return {dbase::ErrorCode::ReadError, ""};
}

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace harvelo::paradox::test
