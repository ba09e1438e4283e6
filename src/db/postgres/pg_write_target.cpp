/*
 * Reads PostgreSQL results into packed rows, works out which table and columns a data set's fields
 * write to, and builds the SQL that writes them: single-record INSERT, UPDATE and DELETE,
 * multi-row VALUES statements, and array statements that unnest one array per field. configure and
 * setColumns only record what is asked and mark the target unresolved. resolve then queries the
 * catalog once and fills per-field vectors (column SQL, type, array type, width, what the server
 * stores), which every statement builder reads. Built SQL is kept in a cache keyed by statement
 * kind, fields, row count and variant. The stored-row helpers turn RETURNING answers back into
 * rows in field order.
 */
#include "db/postgres/pg_write_target.h"

#include <algorithm>
#include <map>
#include <set>

#include "db/dataset/sql_identifiers.h"

namespace harvelo::db {

namespace {

// Type OIDs of text and varchar, the only column types whose sent values may be taken as stored
// without reading them back.
constexpr Oid kTextOid = 25;
constexpr Oid kVarcharOid = 1043;

}  // namespace

// One FieldInfo per result column, its kind mapped from the column's type OID.
std::vector<FieldInfo> pgFieldsOf(const PgResult& result) {
  std::vector<FieldInfo> fields;
  for (int c = 0; c < result.columnCount(); ++c)
    fields.push_back({result.columnName(c), pgFieldKind(result.columnType(c))});
  return fields;
}

// libpq gives each result column's source table OID and column number, both zero where the column
// is not a plain table column.
std::vector<PgColumnOrigin> pgOriginsOf(const PgResult& result) {
  std::vector<PgColumnOrigin> origins;
  for (int c = 0; c < result.columnCount(); ++c)
    origins.push_back({PQftable(result.get(), c), PQftablecol(result.get(), c)});
  return origins;
}

// values_ and decoded_ are reused between calls, so the views returned point into the result or
// into decoded_ and are valid only until the next read or until the result is freed.
std::vector<std::optional<std::string_view>>& PgRowReader::read(const PgResult& result, int row) {
  const auto columns = static_cast<std::size_t>(result.columnCount());
  values_.resize(columns);
  decoded_.resize(columns);
  for (int c = 0; c < result.columnCount(); ++c) {
    if (result.isNull(row, c)) {
      values_[c].reset();
    } else if (pgFieldKind(result.columnType(c)) == FieldKind::Binary) {
      // bytea arrives as text; the decoded bytes are kept in decoded_ so the view stored in
      // values_ has something to point at.
      decoded_[c] = pgDecodeBytea(result.text(row, c));
      values_[c] = decoded_[c];
    } else {
      values_[c] = result.text(row, c);
    }
  }
  return values_;
}

// A single reader serves every row, each row packed before the reader is reused.
std::vector<PackedRow> pgRowsOf(const PgResult& result) {
  PgRowReader reader;
  std::vector<PackedRow> rows;
  rows.reserve(result.rowCount());
  for (int r = 0; r < result.rowCount(); ++r) rows.emplace_back(reader.read(result, r));
  return rows;
}

// Rows arrive one at a time; a limit of 0 means no limit. The total is checked after each row is
// added, so with limit 1000 and rows of 400 bytes the third row brings it to 1200 and the read
// throws.
std::vector<PackedRow> pgReadRows(PgConnection& connection, const std::string& sql, const PgParams& params,
                                  PgResult& columns, std::size_t limit) {
  std::vector<PackedRow> rows;
  PgRowReader reader;
  std::size_t bytes = 0;
  columns = connection.queryRowByRow(sql, params, [&](const PgResult& row) {
    rows.emplace_back(reader.read(row, 0));
    bytes += rows.back().bytes();
    if (limit > 0 && bytes > limit)
      throw PgReadLimitExceeded("The rows take more than " + std::to_string(limit) + " bytes");
  });
  return rows;
}

// A fresh reader per call, for reading a single row.
PackedRow pgRowOf(const PgResult& result, int row) { return PackedRow(PgRowReader().read(result, row)); }

// An empty table name means the table is found later from the fields' origins; giving names only
// checks them, and the catalog lookup waits for resolve.
void PgWriteTarget::configure(std::string table, std::vector<std::string> keyFields) {
  if (!table.empty()) requireTableName(table);
  for (const auto& k : keyFields) requireColumnName(k, "key field");
  configuredTable_ = std::move(table);
  configuredKeys_ = std::move(keyFields);
  resolved_ = false;
}

void PgWriteTarget::setColumns(const FieldList* fields, std::vector<PgColumnOrigin> origins) {
  // The same statement opened again (a lookup per record) keeps what was resolved.
  std::vector<std::string> names;
  for (const auto& f : fields->infos()) names.push_back(f.name);
  const bool same = origins.size() == origins_.size() && names == fieldNames_ &&
                    std::equal(origins.begin(), origins.end(), origins_.begin(), [](const auto& a, const auto& b) {
                      return a.table == b.table && a.column == b.column;
                    });
  // fields_ is taken even when nothing changed, since the list object itself may be another one
  // with the same fields.
  fields_ = fields;
  if (same) return;
  origins_ = std::move(origins);
  fieldNames_ = std::move(names);
  resolved_ = false;
}

// Runs the catalog queries only while unresolved; configure or a changed setColumns make it run
// again.
void PgWriteTarget::resolve(PgConnection& connection) {
  if (resolved_) return;
  if (!fields_) throw PgError("The data set is not open");
  Oid table = 0;
  if (!configuredTable_.empty()) {
    auto r = connection.queryPrepared("select $1::regclass::oid", {configuredTable_});
    table = static_cast<Oid>(std::stoul(std::string(r.text(0, 0))));
  } else {
    // Fields with no source table (expressions) are ignored; fields from two tables, or none,
    // leave no single table to write to.
    std::set<Oid> tables;
    for (const auto& o : origins_)
      if (o.table) tables.insert(o.table);
    if (tables.size() != 1)
      throw PgError("Cannot write changes: the query does not read from exactly one table");
    table = *tables.begin();
  }
  const std::string oid = std::to_string(table);
  // The regclass text is the table's name quoted as SQL needs, used verbatim in every statement.
  tableSql_ = std::string(connection.queryPrepared("select $1::oid::regclass::text", {oid}).text(0, 0));

  // Attributes of the table by number and by lower-case name.
  struct Column {
    Oid type = 0;
    Oid arrayType = 0;
    int typmod = -1;
    bool filled = false;  // the server may give it a value when an insert leaves it out
  };
  // byNumber maps attribute numbers to names for fields with an origin; byLowerName serves fields
  // without one.
  std::map<int, std::string> byNumber;
  std::map<std::string, std::string> byLowerName;
  std::map<std::string, Column> columnByName;
  // The array type of a column's type, where its array text separates elements with commas.
  auto attrs = connection.queryPrepared(
      "select a.attnum, a.attname, a.atttypid, case when t.typdelim = ',' then t.typarray else 0 end, a.atttypmod, "
      "a.atthasdef or a.attidentity <> '' or a.attgenerated <> '' or t.typtype = 'd' "
      "from pg_attribute a join pg_type t on t.oid = a.atttypid "
      "where a.attrelid = $1::oid and a.attnum > 0 and not a.attisdropped",
      {oid});
  // Columns per row: number, name, type, array type (0 unless elements are comma-separated),
  // typmod, and whether the server may fill it.
  for (int r = 0; r < attrs.rowCount(); ++r) {
    std::string name(attrs.text(r, 1));
    byNumber[std::stoi(std::string(attrs.text(r, 0)))] = name;
    byLowerName[asciiLower(name)] = name;
    columnByName[name] = {static_cast<Oid>(std::stoul(std::string(attrs.text(r, 2)))),
                          static_cast<Oid>(std::stoul(std::string(attrs.text(r, 3)))),
                          std::stoi(std::string(attrs.text(r, 4))), attrs.text(r, 5) == "t"};
  }
  // A plain table that no trigger or rule changes stores what an insert gives: texts as sent, on a server
  // that stores the UTF-8 it gets (the connection speaks UTF-8) or bytes as they come, and NULL in a
  // column left out that has no default.
  auto kind = connection.queryPrepared(
      "select c.relkind = 'r' and not c.relhasrules and not exists (select 1 from pg_trigger g "
      "where g.tgrelid = c.oid and not g.tgisinternal), current_setting('server_encoding') "
      "from pg_class c where c.oid = $1::oid",
      {oid});
  const std::string_view serverEncoding = kind.text(0, 1);
  const bool plainTable = kind.text(0, 0) == "t";
  // Only then can a sent text be reported as stored without reading it back.
  const bool textsStoredAsSent = plainTable && (serverEncoding == "UTF8" || serverEncoding == "SQL_ASCII");
  // SQL_ASCII has no notion of characters, so varchar widths count bytes there.
  widthInBytes_ = serverEncoding == "SQL_ASCII";
  // Every per-field vector is sized to the field count; an empty name or a 0 type means the field
  // is not a column of this table.
  columnSql_.assign(fields_->size(), "");
  columnType_.assign(fields_->size(), 0);
  columnArrayType_.assign(fields_->size(), 0);
  storedAsSent_.assign(fields_->size(), 0);
  nullWhenLeftOut_.assign(fields_->size(), 0);
  width_.assign(fields_->size(), kAnyLength);
  returning_.clear();
  for (std::size_t i = 0; i < fields_->size(); ++i) {
    const auto& o = origins_[i];
    std::string name;
    // A field maps by its origin's column number when it reads this table, or by case-insensitive
    // name when it has no origin; a field from another table stays unmapped.
    if (o.table == table && o.column > 0 && byNumber.count(o.column))
      name = byNumber[o.column];
    else if (o.table == 0 && byLowerName.count(asciiLower((*fields_)[i].name)))
      name = byLowerName[asciiLower((*fields_)[i].name)];
    if (!name.empty()) {
      columnSql_[i] = quoteIdentifier(name);
      const Column& column = columnByName[name];
      columnType_[i] = column.type;
      columnArrayType_[i] = column.arrayType;
      storedAsSent_[i] = textsStoredAsSent && (column.type == kTextOid || column.type == kVarcharOid);
      nullWhenLeftOut_[i] = plainTable && !column.filled;
      // varchar typmod is the length plus 4, so varchar(20) has typmod 24 and width 20; unbounded
      // varchar has typmod -1 and keeps kAnyLength.
      if (column.type == kVarcharOid && column.typmod >= 4) width_[i] = static_cast<std::size_t>(column.typmod - 4);
    }
    if (name.empty() && (o.table == table || o.table == 0) && equalsIgnoringCase((*fields_)[i].name, "ctid"))
      columnSql_[i] = "ctid";  // the row's own address: a key for tables without a primary key
    // One entry per field in field order, NULL for non-columns, so a RETURNING row lines up
    // position for position with the data set's fields.
    returning_ += (i ? ", " : "") + (columnSql_[i].empty() ? std::string("NULL") : columnSql_[i]);
  }

  // Configured keys, else the primary key's columns in index order.
  std::vector<std::string> keys = configuredKeys_;
  if (keys.empty()) {
    auto pk = connection.queryPrepared(
        "select a.attname from pg_index i cross join lateral unnest(i.indkey::int2[]) with ordinality as k(n, pos) "
        "join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.n "
        "where i.indrelid = $1::oid and i.indisprimary order by k.pos",
        {oid});
    for (int r = 0; r < pk.rowCount(); ++r) keys.emplace_back(pk.text(r, 0));
    if (keys.empty()) throw PgError("Cannot write changes to " + tableSql_ + ": it has no primary key");
  }
  keyIndex_.clear();
  // A key matches a field whose column SQL equals the key quoted in lower case, or the key as
  // given, ignoring case; the last matching field wins.
  for (const auto& key : keys) {
    std::size_t found = FieldList::npos;
    for (std::size_t i = 0; i < fields_->size(); ++i)
      if (!columnSql_[i].empty() && (equalsIgnoringCase(columnSql_[i], quoteIdentifier(asciiLower(key))) ||
                                     equalsIgnoringCase(columnSql_[i], key)))
        found = i;
    if (found == FieldList::npos)
      throw PgError("Cannot write changes to " + tableSql_ + ": the key field " + key + " is not part of the data set");
    keyIndex_.push_back(found);
  }
  // Cached SQL names columns and the table of the previous resolution, so it is dropped.
  sqlCache_.clear();
  resolved_ = true;
}

// A NULL key would match no row, so it throws instead of sending a statement that changes nothing.
void PgWriteTarget::addKeyValues(const PackedRow& row, PgParams& params) const {
  for (std::size_t i : keyIndex_) {
    auto v = row.get(i);
    if (!v) throw PgError("Cannot identify the record in " + tableSql_ + ": its key field " + (*fields_)[i].name + " is NULL");
    params.emplace_back(std::move(v));
  }
}

// With keys at fields 0 and 2 and firstParameter 3 this gives "id" = $3 AND "sub" = $4 (columns as
// quoted).
std::string PgWriteTarget::keyConditionSql(std::size_t firstParameter) const {
  std::string where;
  for (std::size_t k = 0; k < keyIndex_.size(); ++k)
    where += (k ? " AND " : "") + columnSql_[keyIndex_[k]] + " = $" + std::to_string(firstParameter + k);
  return where;
}

// A VALUES list needs every value typed, so each column must have a known type; keys must also not
// be bytea.
bool PgWriteTarget::canUpdateTogether(const std::vector<std::size_t>& columns) const {
  if (!resolved_ || columns.empty()) return false;
  for (std::size_t i : columns)
    if (!columnType_[i]) return false;
  for (std::size_t i : keyIndex_)  // keys come back as text: bytes would not compare
    if (!columnType_[i] || pgFieldKind(columnType_[i]) == FieldKind::Binary) return false;
  return true;
}

// Two columns and one key give v(c0, c1, k0), SET a = v.c0, b = v.c1, WHERE t.id = v.k0, and
// RETURNING t.id, so the answer lists the keys of the rows actually changed.
std::string PgWriteTarget::updateFromSql(const std::vector<std::size_t>& columns, const std::string& source) const {
  std::string names, set, where, returning;
  for (std::size_t n = 0; n < columns.size(); ++n) {
    names += (n ? ", c" : "c") + std::to_string(n);
    set += (n ? ", " : "") + columnSql_[columns[n]] + " = v.c" + std::to_string(n);
  }
  for (std::size_t k = 0; k < keyIndex_.size(); ++k) {
    names += ", k" + std::to_string(k);
    where += (k ? " AND t." : "t.") + columnSql_[keyIndex_[k]] + " = v.k" + std::to_string(k);
    returning += (k ? ", t." : "t.") + columnSql_[keyIndex_[k]];
  }
  return "UPDATE " + tableSql_ + " AS t SET " + set + " FROM " + source + " AS v(" + names + ") WHERE " + where +
         " RETURNING " + returning;
}

// Parameters run row by row, values then keys: 2 columns, 1 key and 3 rows give 9 parameters, the
// third row being ($7, $8, $9); types repeat in that same order.
PgStatement PgWriteTarget::multiRowUpdate(const std::vector<std::size_t>& columns, std::size_t rows) {
  if (!canUpdateTogether(columns)) throw PgError("These records cannot be changed together");
  PgStatement s;
  // The row count is part of the cache key, so each unit size gets its own SQL.
  s.sql = cachedSql('m', columns, rows, [&] {
    // The values of each record, then its key, as one row of v; their types those of the columns.
    std::string values = "(VALUES ";
    std::size_t parameter = 0;
    for (std::size_t row = 0; row < rows; ++row) {
      values += row ? ", (" : "(";
      for (std::size_t n = 0; n < columns.size() + keyIndex_.size(); ++n)
        values += (n ? ", $" : "$") + std::to_string(++parameter);
      values += ")";
    }
    return updateFromSql(columns, values + ")");
  });
  s.types.reserve(rows * (columns.size() + keyIndex_.size()));
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t i : columns) s.types.push_back(columnType_[i]);
    for (std::size_t i : keyIndex_) s.types.push_back(columnType_[i]);
  }
  return s;
}

// values are one record's parameters, the changed values followed, for updates, by its key values,
// matched position by position with fields.
bool PgWriteTarget::canWriteAsArrays(const std::vector<std::size_t>& columns, const PgParams& values,
                                     bool update) const {
  if (!resolved_ || columns.empty()) return false;
  std::vector<std::size_t> fields = columns;
  if (update) fields.insert(fields.end(), keyIndex_.begin(), keyIndex_.end());
  if (values.size() != fields.size()) return false;
  for (std::size_t n = 0; n < fields.size(); ++n) {
    const std::size_t i = fields[n];
    // No array type means an unknown type or one whose array text does not separate elements with
    // commas.
    if (!columnArrayType_[i]) return false;
    const bool bytea = pgFieldKind(columnType_[i]) == FieldKind::Binary;
    if (values[n].binary && !bytea) return false;  // bytes for another type: its own statement answers
    if (update && n >= columns.size() && bytea) return false;  // keys come back as text: bytes would not compare
  }
  return true;
}

// Cuts a text to the column's width. If the text is no longer than width in bytes it also fits in
// characters, so it is returned at once.
std::string_view PgWriteTarget::storedText(std::size_t field, std::string_view text) const {
  const std::size_t width = width_[field];
  if (width == kAnyLength || text.size() <= width) return text;
  if (widthInBytes_) return text.substr(0, width);
  // UTF-8: the byte where character `width` starts (continuation bytes are 10xxxxxx).
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (characters++ == width) return text.substr(0, at);
  }
  // Longer than width in bytes but not in characters: the whole text.
  return text;
}

// Fields whose stored value cannot be told from what was sent: written ones not stored as sent,
// and left-out ones the server may fill. Non-columns need nothing from the server.
std::vector<std::size_t> PgWriteTarget::arrayInsertReturns(const std::vector<std::size_t>& columns) const {
  std::vector<char> written(fields_->size(), 0);
  for (std::size_t i : columns) written[i] = 1;
  std::vector<std::size_t> returned;
  for (std::size_t i = 0; i < fields_->size(); ++i) {
    const bool known = columnSql_[i].empty() || (written[i] ? storedAsSent_[i] : nullWhenLeftOut_[i]);
    if (!known) returned.push_back(i);
  }
  return returned;
}

// shared flags parameters by position. With columns a, b, c and b shared: SELECT c1, $2, c3 FROM
// unnest($1, $3) AS u(c1, c3); parameter numbers keep each field's position, a shared one typed as
// the column, the rest as its array type.
PgStatement PgWriteTarget::arrayInsert(const std::vector<std::size_t>& columns, const std::vector<char>& shared) {
  const auto isShared = [&](std::size_t n) { return n < shared.size() && shared[n]; };
  PgStatement s;
  // The shared flags are the variant of the cache key, so each pattern gets its own SQL.
  s.sql = cachedSql('a', columns, 0, std::string_view(shared.data(), shared.size()), [&] {
    std::string names, values, arrays, aliases;
    for (std::size_t n = 0; n < columns.size(); ++n) {
      names += (n ? ", " : "") + columnSql_[columns[n]];
      const std::string parameter = "$" + std::to_string(n + 1);
      const std::string alias = "c" + std::to_string(n + 1);
      values += (n ? ", " : "") + (isShared(n) ? parameter : alias);
      if (isShared(n)) continue;
      arrays += (arrays.empty() ? "" : ", ") + parameter;
      aliases += (aliases.empty() ? "" : ", ") + alias;
    }
    std::string returning;
    for (std::size_t i : arrayInsertReturns(columns)) returning += (returning.empty() ? "" : ", ") + columnSql_[i];
    // Something to return, so that each record's row comes back.
    return "INSERT INTO " + tableSql_ + " (" + names + ") SELECT " + values + " FROM unnest(" + arrays + ") AS u(" +
           aliases + ") RETURNING " + (returning.empty() ? std::string("NULL") : returning);
  });
  for (std::size_t n = 0; n < columns.size(); ++n)
    s.types.push_back(isShared(n) ? columnType_[columns[n]] : columnArrayType_[columns[n]]);
  return s;
}

// One array per changed column, then one per key, unnested together into the rows of v.
PgStatement PgWriteTarget::arrayUpdate(const std::vector<std::size_t>& columns) {
  PgStatement s;
  s.sql = cachedSql('b', columns, 0, [&] {
    std::string arrays;
    for (std::size_t n = 0; n < columns.size() + keyIndex_.size(); ++n)
      arrays += (n ? ", $" : "$") + std::to_string(n + 1);
    return updateFromSql(columns, "unnest(" + arrays + ")");
  });
  for (std::size_t i : columns) s.types.push_back(columnArrayType_[i]);
  for (std::size_t i : keyIndex_) s.types.push_back(columnArrayType_[i]);
  return s;
}

// Key parameters are numbered after those already in params.
std::string PgWriteTarget::keyCondition(const PackedRow& row, PgParams& params) const {
  const std::size_t first = params.size() + 1;
  addKeyValues(row, params);
  return keyConditionSql(first);
}

const std::string& PgWriteTarget::cachedSql(char kind, const std::vector<std::size_t>& columns, std::size_t rows,
                                            const std::function<std::string()>& build) {
  return cachedSql(kind, columns, rows, {}, build);
}

// The key is the kind letter, the raw bytes of the row count and of the field indexes, then the
// variant.
const std::string& PgWriteTarget::cachedSql(char kind, const std::vector<std::size_t>& columns, std::size_t rows,
                                            std::string_view variant, const std::function<std::string()>& build) {
  std::string key(1, kind);
  key.append(reinterpret_cast<const char*>(&rows), sizeof rows);
  key.append(reinterpret_cast<const char*>(columns.data()), columns.size() * sizeof(std::size_t));
  key += variant;
  auto it = sqlCache_.find(key);
  if (it != sqlCache_.end()) return it->second;
  if (sqlCache_.size() >= 64) sqlCache_.clear();  // changes of ever other fields would otherwise pile up
  return sqlCache_.emplace(std::move(key), build()).first->second;
}

// columns and params grow in step, one entry per changed field, so position n in one matches
// position n in the other.
void PgWriteTarget::addChangedValues(const PendingChange& change, std::vector<std::size_t>& columns,
                                     PgParams& params) const {
  for (std::size_t i : change.changedFields()) {
    if (columnSql_[i].empty())
      throw PgError("Field '" + (*fields_)[i].name + "' cannot be modified: it is not a column of " + tableSql_);
    columns.push_back(i);
    params.emplace_back(change.values[i], change.binary[i] != 0);
  }
}

// Zero rows or more than one are both reported as the record not being found.
void PgWriteTarget::requireOneRow(std::int64_t affected) const {
  if (affected != 1) throw PgError("Record not found in " + tableSql_ + ": it was changed or deleted by another user");
}

// Fields that are no column come back as NULL; for an update they keep the value they had before,
// for an insert they stay NULL.
PackedRow PgWriteTarget::rowFromReturning(const PgResult& result, const PackedRow* before) const {
  requireOneRow(result.rowCount());
  auto row = pgRowsOf(result).front().unpack();
  for (std::size_t i = 0; i < row.size(); ++i)
    if (columnSql_[i].empty() && before) row[i] = before->get(i);
  return PackedRow(row);
}

// The answer row as it stands, one value per field in the order of returning_.
PackedRow PgWriteTarget::storedRowAt(const PgResult& result, int row) const {
  if (row < 0 || row >= result.rowCount()) throw PgError("The server did not return the record stored in " + tableSql_);
  return pgRowOf(result, row);
}

// For an array insert the answer holds only the fields arrayInsertReturns named, in that order;
// texts stored as sent are then taken from what was sent, cut to width, and every other field
// stays NULL. The views in rowValues_ point into the result, rowReader_'s buffers and sent.
PackedRow PgWriteTarget::storedRowAt(const PgResult& result, int row, const std::vector<std::size_t>& columns,
                                     const PgParams& sent, const std::vector<std::size_t>& returned) {
  if (row < 0 || row >= result.rowCount()) throw PgError("The server did not return the record stored in " + tableSql_);
  std::vector<std::optional<std::string_view>>& values = rowValues_;
  values.assign(fields_->size(), std::nullopt);
  const std::vector<std::optional<std::string_view>>& answer = rowReader_.read(result, row);
  for (std::size_t c = 0; c < returned.size() && c < answer.size(); ++c) values[returned[c]] = answer[c];
  for (std::size_t n = 0; n < columns.size(); ++n) {
    const std::size_t i = columns[n];
    if (storedAsSent_[i] && sent[n].value) values[i] = storedText(i, *sent[n].value);
  }
  return PackedRow(values);
}

// Parameters are the changed values, then the key values; 'U' and 'u' keep the statements with and
// without RETURNING apart in the cache.
PgStatement PgWriteTarget::updateStatement(PgConnection& connection, const PendingChange& change,
                                           const PackedRow& before, bool returning) {
  resolve(connection);
  std::vector<std::size_t> columns;
  PgStatement s;
  addChangedValues(change, columns, s.params);
  addKeyValues(before, s.params);
  s.sql = cachedSql(returning ? 'U' : 'u', columns, 1, [&] {
    std::string sql = "UPDATE " + tableSql_ + " SET ";
    for (std::size_t n = 0; n < columns.size(); ++n)
      sql += (n ? ", " : "") + columnSql_[columns[n]] + " = $" + std::to_string(n + 1);
    sql += " WHERE " + keyConditionSql(columns.size() + 1);
    if (returning) sql += " RETURNING " + returning_;
    return sql;
  });
  return s;
}

// With no columns this is DEFAULT VALUES whatever rows is; 2 columns and 2 rows give VALUES ($1,
// $2), ($3, $4).
const std::string& PgWriteTarget::insertSql(const std::vector<std::size_t>& columns, std::size_t rows) {
  return cachedSql('i', columns, rows, [&] {
    std::string sql = "INSERT INTO " + tableSql_;
    if (columns.empty()) {
      sql += " DEFAULT VALUES";
    } else {
      std::string names;
      for (std::size_t n = 0; n < columns.size(); ++n) names += (n ? ", " : "") + columnSql_[columns[n]];
      sql += " (" + names + ") VALUES ";
      std::size_t parameter = 0;
      for (std::size_t row = 0; row < rows; ++row) {
        sql += row ? ", (" : "(";
        for (std::size_t n = 0; n < columns.size(); ++n) sql += (n ? ", $" : "$") + std::to_string(++parameter);
        sql += ")";
      }
    }
    return sql + " RETURNING " + returning_;
  });
}

PgStatement PgWriteTarget::insertStatement(PgConnection& connection, const PendingChange& change) {
  resolve(connection);
  std::vector<std::size_t> columns;
  PgStatement s;
  addChangedValues(change, columns, s.params);
  s.sql = insertSql(columns, 1);
  return s;
}

// Records with no values have no VALUES list to join, so they are refused.
const std::string& PgWriteTarget::multiRowInsertSql(const std::vector<std::size_t>& columns, std::size_t rows) {
  if (!resolved_ || columns.empty()) throw PgError("Records without values cannot be inserted together");
  return insertSql(columns, rows);
}

// Not cached: the key condition numbers its parameters from $1.
PgStatement PgWriteTarget::deleteStatement(PgConnection& connection, const PackedRow& row) {
  resolve(connection);
  PgStatement s;
  s.sql = "DELETE FROM " + tableSql_ + " WHERE " + keyCondition(row, s.params);
  return s;
}

// Returns the row as stored, non-columns kept from before.
PackedRow PgWriteTarget::update(PgConnection& connection, const PendingChange& change, const PackedRow& before) {
  PgStatement s = updateStatement(connection, change, before, true);
  return rowFromReturning(connection.queryPrepared(s.sql, s.params), &before);
}

PackedRow PgWriteTarget::insert(PgConnection& connection, const PendingChange& change) {
  PgStatement s = insertStatement(connection, change);
  return rowFromReturning(connection.queryPrepared(s.sql, s.params), nullptr);
}

// A delete returns no row, so the affected count must be exactly 1.
void PgWriteTarget::remove(PgConnection& connection, const PackedRow& row) {
  PgStatement s = deleteStatement(connection, row);
  requireOneRow(connection.queryPrepared(s.sql, s.params).affectedRows());
}

}  // namespace harvelo::db
