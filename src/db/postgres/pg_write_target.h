#pragma once
// Writes the changes of an editable PostgreSQL data set back into its table: UPDATE and DELETE by the
// key columns (the primary key, or the key fields given), INSERT ... RETURNING for new records, every
// value a bound parameter, each statement prepared once per connection.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/dataset/buffered_dataset.h"
#include "db/dataset/packed_row.h"
#include "db/postgres/pg_connection.h"

namespace harvelo::db {

// Where each result column of a query comes from (PQftable / PQftablecol).
struct PgColumnOrigin {
  Oid table = 0;
  int column = 0;  // attribute number, 0 when not a plain table column
};

// Reads the rows of results as they stand in them (bytea decoded into buffers of its own), for packing:
// what it gives stays valid until the next read.
class PgRowReader {
 public:
  std::vector<std::optional<std::string_view>>& read(const PgResult& result, int row);

 private:
  std::vector<std::optional<std::string_view>> values_;
  std::vector<std::string> decoded_;
};

class PgWriteTarget {
 public:
  // Table to write to (validated name; empty: the one table the query reads from) and key fields
  // (validated list; empty: the table's primary key).
  void configure(std::string table, std::vector<std::string> keyFields);
  // A new result: its fields and where they come from. Resolution happens at the first write.
  void setColumns(const FieldList* fields, std::vector<PgColumnOrigin> origins);

  PackedRow update(PgConnection& connection, const PendingChange& change, const PackedRow& before);
  PackedRow insert(PgConnection& connection, const PendingChange& change);
  void remove(PgConnection& connection, const PackedRow& row);

  // The statements alone, for sending them ahead (PgConnection::queryDeferred).
  PgStatement updateStatement(PgConnection& connection, const PendingChange& change, const PackedRow& before,
                              bool returning);
  PgStatement insertStatement(PgConnection& connection, const PendingChange& change);
  PgStatement deleteStatement(PgConnection& connection, const PackedRow& row);
  // The insert of several records that change the same fields (`columns`, as PendingChange::changedFields
  // gives them): their parameters are those of their insertStatement one after the other, and the records
  // come back in the same order.
  const std::string& multiRowInsertSql(const std::vector<std::size_t>& columns, std::size_t rows);
  // The update of several records that change the same fields: their parameters are those of their
  // updateStatement one after the other (values, then key), typed as their columns; the statement returns
  // the key of each record it changed. Possible when every column involved has a known type.
  bool canUpdateTogether(const std::vector<std::size_t>& columns) const;
  PgStatement multiRowUpdate(const std::vector<std::size_t>& columns, std::size_t rows);
  // The insert or update of several records as one array per field, the same statement for any number of
  // records: each parameter holds one field of every record (in the order of the parameters of the
  // record's own statement: values, then the key for updates), the records come back in the same order
  // (updates: the key of each record changed). Possible when every column involved has an array type and
  // bytes go only to bytea columns; `values` are the parameters of one record's own statement.
  bool canWriteAsArrays(const std::vector<std::size_t>& columns, const PgParams& values, bool update) const;
  // The insert returns only what the server may have made otherwise than sent: in a plain table without
  // triggers or rules, on a server that stores UTF-8 or bytes as they come, texts in text and varchar
  // columns are stored as sent (cut to the column's width as the server cuts the spaces a longer text ends
  // with), and a column left out without a default holds NULL.
  // Fields marked in `shared` (by position in `columns`) pass one value for every record instead of an array
  // (the parameter typed as the column); at least one field must pass an array.
  PgStatement arrayInsert(const std::vector<std::size_t>& columns, const std::vector<char>& shared = {});
  // The result fields an arrayInsert of `columns` returns, in the order of its result.
  std::vector<std::size_t> arrayInsertReturns(const std::vector<std::size_t>& columns) const;
  PgStatement arrayUpdate(const std::vector<std::size_t>& columns);
  // The stored record from the RETURNING row of an update or insert; throws unless there is one row.
  PackedRow rowFromReturning(const PgResult& result, const PackedRow* before) const;
  // The stored record from row `row` of the RETURNING rows of a multi-row insert.
  PackedRow storedRowAt(const PgResult& result, int row) const;
  // The same for an arrayInsert of `columns` that returns the fields `returned` (arrayInsertReturns): the
  // record's own values (`sent`, one per column, as for its insertStatement) fill in the rest.
  PackedRow storedRowAt(const PgResult& result, int row, const std::vector<std::size_t>& columns,
                        const PgParams& sent, const std::vector<std::size_t>& returned);
  // Throws the "changed or deleted by another user" error unless exactly one row was affected.
  void requireOneRow(std::int64_t affected) const;

  // Result fields that form the key (valid after the first write).
  const std::vector<std::size_t>& keyFieldIndexes() const { return keyIndex_; }

 private:
  std::string configuredTable_;
  std::vector<std::string> configuredKeys_;
  const FieldList* fields_ = nullptr;
  std::vector<PgColumnOrigin> origins_;
  std::vector<std::string> fieldNames_;

  bool resolved_ = false;
  std::string tableSql_;                  // table as SQL text
  std::vector<std::string> columnSql_;    // per result field: quoted column name, "" when not writable
  std::vector<Oid> columnType_;           // per result field: type of its column, 0 when none
  std::vector<Oid> columnArrayType_;      // per result field: array type of its column, 0 when none
  std::vector<std::size_t> keyIndex_;     // result fields of the key
  std::string returning_;                 // RETURNING list in result-field order

  // Per result field: whether its column stores a text as it is sent (up to its width), and its width
  // in characters (bytes on a server that stores bytes as they come); kAnyLength when it has none.
  std::vector<char> storedAsSent_;
  std::vector<char> nullWhenLeftOut_;  // per result field: NULL when an insert leaves its column out
  std::vector<std::size_t> width_;
  bool widthInBytes_ = false;
  PgRowReader rowReader_;
  std::vector<std::optional<std::string_view>> rowValues_;
  static constexpr std::size_t kAnyLength = static_cast<std::size_t>(-1);

  void resolve(PgConnection& connection);
  std::string keyCondition(const PackedRow& row, PgParams& params) const;
  void addKeyValues(const PackedRow& row, PgParams& params) const;
  std::string keyConditionSql(std::size_t firstParameter) const;
  void addChangedValues(const PendingChange& change, std::vector<std::size_t>& columns, PgParams& params) const;
  const std::string& insertSql(const std::vector<std::size_t>& columns, std::size_t rows);
  // The update of records by their key from `source` (a VALUES list or unnest of arrays) whose columns are
  // the changed values, then the key; returns the key of each record changed.
  std::string updateFromSql(const std::vector<std::size_t>& columns, const std::string& source) const;
  // Statement texts by kind, fields and rows, built once per resolution.
  std::map<std::string, std::string> sqlCache_;
  const std::string& cachedSql(char kind, const std::vector<std::size_t>& columns, std::size_t rows,
                               const std::function<std::string()>& build);
  const std::string& cachedSql(char kind, const std::vector<std::size_t>& columns, std::size_t rows,
                               std::string_view variant, const std::function<std::string()>& build);
  // A text as the column of `field` stores it (storedAsSent_).
  std::string_view storedText(std::size_t field, std::string_view text) const;
};

// Reads the rows of a result into packed rows (bytea decoded to bytes).
std::vector<PackedRow> pgRowsOf(const PgResult& result);
PackedRow pgRowOf(const PgResult& result, int row);
// The rows of a statement read row by row (PgConnection::queryRowByRow) into packed rows, without holding
// the whole result; `columns` gets the result that describes them. With a limit (bytes, 0: none), rows that
// take more than it throw PgReadLimitExceeded and the statement is cancelled.
std::vector<PackedRow> pgReadRows(PgConnection& connection, const std::string& sql, const PgParams& params,
                                  PgResult& columns, std::size_t limit = 0);
// Fields and column origins of a result.
std::vector<FieldInfo> pgFieldsOf(const PgResult& result);
std::vector<PgColumnOrigin> pgOriginsOf(const PgResult& result);

}  // namespace harvelo::db
