#include "harvelo/run/source_key_walk.h"

#include <algorithm>

namespace harvelo::run {

namespace {

// The order a table data set was given: a tag by name or a tag by its fields ("" for both: physical order).
struct TableOrder {
  std::string indexName;
  std::string indexFieldNames;

  static TableOrder Of(const db::DbaseDataSet& table) { return {table.indexName(), table.indexFieldNames()}; }
  void ApplyTo(db::DbaseDataSet& table) const {
    if (indexName.empty() && !indexFieldNames.empty()) {
      table.setIndexFieldNames(indexFieldNames);
    } else {
      table.setIndexName(indexName);
    }
  }
};

// Sets the order back when the walk is left by an error of a visit (a failed append ends the run).
class OrderRestorer {
 public:
  OrderRestorer(db::DbaseDataSet& table, TableOrder order) : table_(table), order_(std::move(order)) {}
  ~OrderRestorer() {
    if (!armed_) return;
    try {
      order_.ApplyTo(table_);
    } catch (...) {
      // The error that left the walk is what gets reported.
    }
  }
  OrderRestorer(const OrderRestorer&) = delete;
  OrderRestorer& operator=(const OrderRestorer&) = delete;

  bool Restore(const SourceStep& step) {
    armed_ = false;
    return step([this] { order_.ApplyTo(table_); });
  }

 private:
  db::DbaseDataSet& table_;
  TableOrder order_;
  bool armed_ = true;
};

}  // namespace

bool WalkMissedRecords(db::DbaseDataSet& table, std::uint32_t from, const std::unordered_set<std::string>& seen,
                       const std::function<std::optional<std::string>()>& keyOf,
                       const std::function<bool()>& visitMissed, const SourceStep& step) {
  OrderRestorer restorer(table, TableOrder::Of(table));
  std::string tag;
  bool readable = step([&table, &tag] {
    tag = table.orderTag();
    table.setIndexName("");
  });
  // The records up to `walked` have been walked; one more pass over those appended past it while there are any.
  std::uint32_t walked = from > 0 ? from - 1 : 0;
  std::uint32_t count = 0;
  bool stopped = false;
  while (readable && !stopped && (readable = step([&table, &count] { count = table.readRecordCountAgain(); })) &&
         count > walked) {
    for (readable = step([&table, walked] { table.firstFrom(walked + 1); }); readable && !table.eof();
         readable = step([&table] { table.next(); })) {
      const std::optional<std::string> key = keyOf();
      if (key && seen.count(*key) != 0) continue;
      bool held = true;
      if (!tag.empty() && !(readable = step([&table, &tag, &held] { held = table.tagHoldsCurrent(tag); }))) break;
      if (!held) continue;
      if (!visitMissed()) {
        stopped = true;
        break;
      }
    }
    // The pass went up to the count as the table read it last (a repair of a change another writer broke off
    // may have read it again meanwhile).
    if (readable) walked = std::max(count, table.physicalRecordCount());
  }
  const bool restored = restorer.Restore(step);
  return readable && restored;
}

}  // namespace harvelo::run
