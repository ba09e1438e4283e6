#include "db/postgres/pg_write_queue.h"

#include <algorithm>
#include <unordered_set>

namespace harvelo::db {

namespace {

constexpr std::size_t kMaxParameters = 65535;  // of one statement (the protocol's limit)

template <typename Callback>
void Quietly(const Callback& callback) noexcept {
  try {
    callback();
  } catch (...) {
    // A report that fails itself cannot be reported anywhere.
  }
}

// Appends a value to the text form of an array: NULL, bytes as bytea's text form, text quoted.
void appendArrayElement(std::string& out, const PgParam& param) {
  if (!param.value) {
    out += "NULL";
  } else if (param.binary) {
    std::string bytea;
    pgAppendByteaText(bytea, *param.value);
    pgAppendArrayElement(out, bytea);
  } else {
    pgAppendArrayElement(out, *param.value);
  }
}

PgError asPgError(const std::exception& e) {
  const auto* pg = dynamic_cast<const PgError*>(&e);
  return pg ? *pg : PgError(e.what());
}

}  // namespace

PgWriteQueue::PgWriteQueue(PgConnection& connection, PgWriteTarget& target)
    : connection_(connection), target_(target) {
  connection_.setHeldWrites(this, [this] { send(); });
}

PgWriteQueue::~PgWriteQueue() {
  Quietly([this] { flush(); });
  connection_.clearHeldWrites(this);
}

void PgWriteQueue::insert(const PendingChange& change, Stored stored, Failed failed) {
  PgStatement alone = target_.insertStatement(connection_, change);
  PgConnection::requireStorableParams(alone.params);
  std::vector<std::size_t> columns = change.changedFields();
  const bool arrays = target_.canWriteAsArrays(columns, alone.params, false);
  hold({Kind::Insert, std::move(alone), std::move(columns), std::move(stored), std::move(failed), {}, arrays});
}

void PgWriteQueue::update(const PendingChange& change, const PackedRow& before, Failed failed) {
  PgStatement alone = target_.updateStatement(connection_, change, before, false);
  PgConnection::requireStorableParams(alone.params);
  std::vector<std::size_t> columns = change.changedFields();
  std::string key = keyText(alone.params.end() - static_cast<std::ptrdiff_t>(target_.keyFieldIndexes().size()),
                            alone.params.end());
  const bool arrays = target_.canWriteAsArrays(columns, alone.params, true);
  hold({Kind::Update, std::move(alone), std::move(columns), nullptr, std::move(failed), std::move(key), arrays});
}

void PgWriteQueue::remove(const PackedRow& row, Failed failed) {
  hold({Kind::Remove, target_.deleteStatement(connection_, row), {}, nullptr, std::move(failed), {}, false});
}

void PgWriteQueue::hold(Entry entry) {
  held_.push_back(std::move(entry));
  if (held_.size() >= kUnitRows) send();
}

void PgWriteQueue::send() {
  if (held_.empty()) return;
  auto unit = std::make_shared<Unit>();
  unit->swap(held_);
  sendUnit(std::move(unit));
}

void PgWriteQueue::flush() {
  send();
  connection_.flushDeferred();
}

void PgWriteQueue::sendUnit(std::shared_ptr<Unit> unit) {
  try {
    // The unit before is answered first (and sent again record by record when it failed), except that
    // appends go out while the server still works on the appends sent before them: the server is never
    // left waiting for the answer to be read. Appends of a unit that failed and is sent again record by
    // record are then stored after those of the next unit; changes and deletions keep their order.
    const bool onlyAppends =
        std::all_of(unit->begin(), unit->end(), [](const Entry& e) { return e.kind == Kind::Insert; });
    if (onlyAppends && lastSentOnlyAppends_)
      connection_.collectDeferredDownTo(1);
    else
      connection_.flushDeferred();
    lastSentOnlyAppends_ = onlyAppends;
    std::vector<Batch> batches = batchesOf(*unit);
    auto statements = std::make_shared<std::vector<PgStatement>>();
    statements->reserve(batches.size());
    for (const Batch& batch : batches) statements->push_back(batchStatement(*unit, batch));
    const bool multiRow = batches.size() < unit->size();
    connection_.queryDeferredUnit(*statements, [this, unit, batches, statements, multiRow](
                                                   std::vector<PgResult>& results, const PgError* error) {
      if (!error) return answered(*unit, batches, results);
      if (unit->size() > 1 && connection_.isConnected() && !connection_.inFailedTransaction()) {
        giveBackParameters(*unit, batches, *statements);
        return sendAgainRecordByRecord(unit, multiRow);
      }
      // A record alone, a connection lost with the unit's fate unknown, or a transaction of the caller that the
      // failure ended (each record sent again would only be refused for that): nothing is sent again.
      for (Entry& entry : *unit) Quietly([&] { entry.failed(*error); });
    });
  } catch (const std::exception& e) {
    const PgError error = asPgError(e);
    for (Entry& entry : *unit) Quietly([&] { entry.failed(error); });
  }
}

std::vector<PgWriteQueue::Batch> PgWriteQueue::batchesOf(const Unit& unit) const {
  std::vector<Batch> batches;
  for (std::size_t i = 0; i < unit.size();) {
    std::size_t end = i + 1;
    const Entry& first = unit[i];
    // A VALUES list takes a parameter per value; arrays take one per field, whatever the records.
    const std::size_t perRecord = std::max<std::size_t>(first.alone.params.size(), 1);
    const std::size_t maxRows = first.arrays ? unit.size() : kMaxParameters / perRecord;
    if (multiRowStatements_ && first.kind == Kind::Insert && !first.columns.empty()) {
      while (end < unit.size() && end - i < maxRows && unit[end].kind == Kind::Insert &&
             unit[end].alone.sql == first.alone.sql && unit[end].arrays == first.arrays)
        ++end;
    } else if (multiRowStatements_ && first.kind == Kind::Update &&
               (first.arrays || target_.canUpdateTogether(first.columns))) {
      // One statement changes each record once: a record changed again starts the next statement.
      std::unordered_set<std::string> keys{first.key};
      while (end < unit.size() && end - i < maxRows && unit[end].kind == Kind::Update &&
             unit[end].alone.sql == first.alone.sql && unit[end].arrays == first.arrays &&
             keys.insert(unit[end].key).second)
        ++end;
    }
    batches.push_back({i, end - i, end - i > 1 && first.arrays});
    i = end;
  }
  return batches;
}

PgStatement PgWriteQueue::batchStatement(Unit& unit, const Batch& batch) {
  Entry& first = unit[batch.first];
  if (batch.count == 1) return first.alone;
  if (batch.arrays) {
    const std::vector<char> shared = first.kind == Kind::Insert ? sharedValues(unit, batch) : std::vector<char>{};
    PgStatement s =
        first.kind == Kind::Update ? target_.arrayUpdate(first.columns) : target_.arrayInsert(first.columns, shared);
    const std::size_t fields = first.alone.params.size();
    s.params.reserve(fields);
    for (std::size_t n = 0; n < fields; ++n) {
      if (n < shared.size() && shared[n]) {
        s.params.push_back(first.alone.params[n]);
        continue;
      }
      std::string array = "{";
      for (std::size_t k = batch.first; k < batch.first + batch.count; ++k) {
        if (k > batch.first) array += ',';
        appendArrayElement(array, unit[k].alone.params[n]);
      }
      s.params.emplace_back(array + '}');
    }
    return s;
  }
  PgStatement s;
  if (first.kind == Kind::Update)
    s = target_.multiRowUpdate(first.columns, batch.count);
  else
    s.sql = target_.multiRowInsertSql(first.columns, batch.count);
  s.prepared = batch.count == kUnitRows;  // the usual full unit; other sizes are parsed once
  s.params.reserve(batch.count * first.alone.params.size());
  for (std::size_t k = batch.first; k < batch.first + batch.count; ++k) {
    PgParams& own = unit[k].alone.params;  // lent to the statement; given back when sent again alone
    s.params.insert(s.params.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
  }
  return s;
}

std::vector<char> PgWriteQueue::sharedValues(const Unit& unit, const Batch& batch) {
  const PgParams& first = unit[batch.first].alone.params;
  std::vector<char> same(first.size(), 1);
  for (std::size_t k = batch.first + 1; k < batch.first + batch.count; ++k) {
    const PgParams& params = unit[k].alone.params;
    for (std::size_t n = 0; n < same.size(); ++n)
      same[n] = same[n] && params[n].value == first[n].value && params[n].binary == first[n].binary;
  }
  same[0] = 0;  // one array at least, which gives the number of records
  if (std::find(same.begin(), same.end(), 1) == same.end()) return {};
  // Each pattern is a statement of its own: a few per set of fields (and in all), then the one that shares
  // the most of what this batch could.
  std::vector<std::vector<char>>& patterns = sharedPatterns_[unit[batch.first].columns];
  if (std::find(patterns.begin(), patterns.end(), same) != patterns.end()) return same;
  if (patterns.size() < kMaxSharedPatterns && sharedPatternCount_ < kMaxSharedPatternsInAll) {
    patterns.push_back(same);
    ++sharedPatternCount_;
    return same;
  }
  const std::vector<char>* best = nullptr;
  std::ptrdiff_t bestCount = 0;
  for (const auto& pattern : patterns) {
    bool fits = true;
    for (std::size_t n = 0; n < same.size() && fits; ++n) fits = !pattern[n] || same[n];
    const auto count = std::count(pattern.begin(), pattern.end(), 1);
    if (fits && count > bestCount) {
      best = &pattern;
      bestCount = count;
    }
  }
  return best ? *best : std::vector<char>{};
}

void PgWriteQueue::giveBackParameters(Unit& unit, const std::vector<Batch>& batches,
                                      std::vector<PgStatement>& statements) {
  for (std::size_t b = 0; b < batches.size(); ++b) {
    if (batches[b].count == 1 || batches[b].arrays) continue;
    auto from = statements[b].params.begin();
    for (std::size_t k = batches[b].first; k < batches[b].first + batches[b].count; ++k) {
      PgParams& own = unit[k].alone.params;
      const auto to = from + static_cast<std::ptrdiff_t>(own.size());
      std::move(from, to, own.begin());
      from = to;
    }
  }
}

void PgWriteQueue::answered(Unit& unit, const std::vector<Batch>& batches, std::vector<PgResult>& results) {
  for (std::size_t b = 0; b < batches.size() && b < results.size(); ++b) {
    const Batch& batch = batches[b];
    if (batch.count == 1) {
      answeredAlone(unit[batch.first], results[b]);
      continue;
    }
    if (unit[batch.first].kind == Kind::Update) {
      answeredUpdates(unit, batch, results[b]);
      continue;
    }
    const std::vector<std::size_t> returned =
        batch.arrays ? target_.arrayInsertReturns(unit[batch.first].columns) : std::vector<std::size_t>{};
    for (std::size_t k = 0; k < batch.count; ++k) {
      Entry& entry = unit[batch.first + k];
      try {
        const int row = static_cast<int>(k);
        entry.stored(batch.arrays ? target_.storedRowAt(results[b], row, entry.columns, entry.alone.params, returned)
                                  : target_.storedRowAt(results[b], row));
      } catch (const std::exception& e) {
        Quietly([&] { entry.failed(asPgError(e)); });
      }
    }
  }
}

void PgWriteQueue::answeredUpdates(Unit& unit, const Batch& batch, const PgResult& result) {
  // The statement returns the key of every record it changed; any other record was not found.
  std::unordered_set<std::string> changed;
  const int keyColumns = result.columnCount();
  for (int r = 0; r < result.rowCount(); ++r) {
    PgParams key;
    for (int c = 0; c < keyColumns; ++c) key.emplace_back(result.value(r, c));
    changed.insert(keyText(key.begin(), key.end()));
  }
  for (std::size_t k = batch.first; k < batch.first + batch.count; ++k) {
    Entry& entry = unit[k];
    if (changed.count(entry.key)) continue;
    try {
      target_.requireOneRow(0);
    } catch (const PgError& e) {
      Quietly([&] { entry.failed(e); });
    }
  }
}

std::string PgWriteQueue::keyText(PgParams::const_iterator begin, PgParams::const_iterator end) {
  std::string text;
  for (auto it = begin; it != end; ++it) {
    text += it->value ? *it->value : std::string("\x1e");
    text += '\x1f';
  }
  return text;
}

void PgWriteQueue::answeredAlone(Entry& entry, PgResult& result) {
  try {
    if (entry.kind == Kind::Insert)
      entry.stored(target_.rowFromReturning(result, nullptr));
    else
      target_.requireOneRow(result.affectedRows());
  } catch (const std::exception& e) {
    Quietly([&] { entry.failed(asPgError(e)); });
  }
}

void PgWriteQueue::sendAgainRecordByRecord(std::shared_ptr<Unit> unit, bool hadMultiRowStatements) {
  // Counts the records refused when sent alone: none means the unit failed for a reason of its own.
  struct Tally {
    std::size_t pending;
    std::size_t refused = 0;
  };
  auto tally = std::make_shared<Tally>(Tally{unit->size()});
  auto settled = [this, tally, hadMultiRowStatements](bool refused) {
    tally->refused += refused;
    if (--tally->pending == 0 && tally->refused == 0 && hadMultiRowStatements) multiRowStatements_ = false;
  };
  for (std::size_t k = 0; k < unit->size(); ++k) {
    PgStatement alone = (*unit)[k].alone;
    alone.prepared = false;
    try {
      connection_.queryDeferredUnit({std::move(alone)}, [this, unit, k, settled](std::vector<PgResult>& results,
                                                                                  const PgError* error) {
        Entry& entry = (*unit)[k];
        if (error) {
          Quietly([&] { entry.failed(*error); });
        } else {
          answeredAlone(entry, results.front());
        }
        settled(error != nullptr);
      });
    } catch (const PgError& e) {
      // The connection broke: this record and the ones not sent yet fail with it.
      for (std::size_t r = k; r < unit->size(); ++r) Quietly([&] { (*unit)[r].failed(e); });
      return;
    }
  }
}

}  // namespace harvelo::db
