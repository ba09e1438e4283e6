#include "harvelo/run/source_key_walk.h"

namespace harvelo::run {

namespace {

// The order a table data set was given: a tag by name or a tag by its fields ("" for both: physical order).
struct TableOrder {
  std::string indexName;
  std::string indexFieldNames;

  static TableOrder Of(const db::TableDataSet& table) { return {table.indexName(), table.indexFieldNames()}; }
  void ApplyTo(db::TableDataSet& table) const {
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
  OrderRestorer(db::TableDataSet& table, TableOrder order) : table_(table), order_(std::move(order)) {}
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
  db::TableDataSet& table_;
  TableOrder order_;
  bool armed_ = true;
};

}  // namespace

bool WalkMissedRecords(db::TableDataSet& table, const std::unordered_set<std::string>& seen,
                       const std::function<std::optional<std::string>()>& keyOf,
                       const std::function<bool()>& visitMissed, const SourceStep& step) {
  OrderRestorer restorer(table, TableOrder::Of(table));
  bool readable = step([&table] { table.setIndexName(""); });
  for (readable = readable && step([&table] { table.first(); }); readable && !table.eof();
       readable = step([&table] { table.next(); })) {
    const std::optional<std::string> key = keyOf();
    if (key && seen.count(*key) != 0) continue;
    if (!visitMissed()) break;
  }
  const bool restored = restorer.Restore(step);
  return readable && restored;
}

}  // namespace harvelo::run
