#include "db/dataset/key_range.h"

#include "db/dataset/dataset.h"
#include "db/dataset/sql_identifiers.h"

namespace harvelo::db {

void KeyRange::set(std::vector<std::string> start, std::vector<std::string> end, std::size_t indexWidth,
                   const std::string& what) {
  if (indexWidth == 0) throw DataSetError("The " + what + " has no current index for a range");
  if (start.size() > indexWidth || end.size() > indexWidth)
    throw DataSetError("The range of the " + what + " has more values than its index has fields");
  start_ = std::move(start);
  end_ = std::move(end);
  active_ = true;
}

void KeyRange::clear() {
  start_.clear();
  end_.clear();
  active_ = false;
}

std::string KeyRange::condition(const std::vector<std::string>& indexColumnsSql, std::vector<std::string>& params,
                                const std::function<std::string(std::size_t)>& placeholder) const {
  if (!active_) return "";
  std::vector<std::string> parts;
  auto compare = [&](const std::vector<std::string>& key, const char* op) {
    if (key.empty()) return;
    std::vector<std::string> columns(indexColumnsSql.begin(), indexColumnsSql.begin() + key.size());
    std::vector<std::string> marks;
    for (const auto& v : key) {
      params.push_back(v);
      marks.push_back(placeholder(params.size()));
    }
    parts.push_back("(" + joinNames(columns) + ") " + op + " (" + joinNames(marks) + ")");
  };
  compare(start_, ">=");
  compare(end_, "<=");
  return joinNames(parts, " AND ");
}

void requireKeyWidth(std::size_t keySize, std::size_t indexWidth, const std::string& what) {
  if (keySize == 0 || keySize > indexWidth)
    throw DataSetError("The key for the " + what + " must have between 1 and " + std::to_string(indexWidth) +
                       " values (the fields of its index)");
}

}  // namespace harvelo::db
