#pragma once
// The key range of a table data set and the SQL condition that selects it: the records whose leading
// index fields lie between the start and the end key (both included), compared as row values.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace harvelo::db {

class KeyRange {
 public:
  // Throws DataSetError (naming `what`, e.g. "table phone") when there is no index or a key has more
  // values than the index has fields.
  void set(std::vector<std::string> start, std::vector<std::string> end, std::size_t indexWidth,
           const std::string& what);
  void clear();
  bool active() const { return active_; }

  // "(c1, c2) >= (p1, p2) AND (c1) <= (p3)", or "" when no range is active; the key values are added to
  // params and `placeholder` turns a parameter's number (from 1, counted in params) into its SQL mark.
  std::string condition(const std::vector<std::string>& indexColumnsSql, std::vector<std::string>& params,
                        const std::function<std::string(std::size_t)>& placeholder) const;

 private:
  std::vector<std::string> start_, end_;
  bool active_ = false;
};

// Throws DataSetError unless a search key has between 1 and indexWidth values.
void requireKeyWidth(std::size_t keySize, std::size_t indexWidth, const std::string& what);

}  // namespace harvelo::db
