#include "tablekeeper/table_import/model/field_links.h"

#include <algorithm>

namespace harvelo::tablekeeper {

void FieldLinks::setSourceFields(std::vector<std::string> names) {
  source_ = std::move(names);
  if (sorted_) std::sort(source_.begin(), source_.end());
}

void FieldLinks::setDestinationFields(std::vector<std::string> names) {
  destination_ = std::move(names);
  if (sorted_) std::sort(destination_.begin(), destination_.end());
}

bool FieldLinks::link(int sourceIndex, int destinationIndex) {
  if (sourceIndex < 0 || destinationIndex < 0 || sourceIndex >= static_cast<int>(source_.size()) ||
      destinationIndex >= static_cast<int>(destination_.size()))
    return false;
  links_.push_back({source_[static_cast<std::size_t>(sourceIndex)], destination_[static_cast<std::size_t>(destinationIndex)]});
  source_.erase(source_.begin() + sourceIndex);
  destination_.erase(destination_.begin() + destinationIndex);
  return true;
}

void FieldLinks::insert(std::vector<std::string>& list, std::string name) const {
  if (sorted_)
    list.insert(std::upper_bound(list.begin(), list.end(), name), std::move(name));
  else
    list.push_back(std::move(name));
}

bool FieldLinks::unlink(int row) {
  if (row < 0 || row >= static_cast<int>(links_.size())) return false;
  FieldLink link = links_[static_cast<std::size_t>(row)];
  insert(source_, link.source);
  insert(destination_, link.destination);
  links_.erase(links_.begin() + row);
  return true;
}

void FieldLinks::linkEqualNames() {
  std::size_t i = 0;
  while (i < source_.size()) {
    auto hit = std::find(destination_.begin(), destination_.end(), source_[i]);
    if (hit == destination_.end()) {
      ++i;
      continue;
    }
    // The next source field moves into position i.
    link(static_cast<int>(i), static_cast<int>(hit - destination_.begin()));
  }
}

void FieldLinks::sort() {
  sorted_ = true;
  std::sort(source_.begin(), source_.end());
  std::sort(destination_.begin(), destination_.end());
}

void FieldLinks::reset() {
  source_.clear();
  destination_.clear();
  links_.clear();
}

std::vector<std::string> FieldLinks::mappingLines() const {
  std::vector<std::string> lines;
  for (const auto& l : links_) lines.push_back(l.destination + "=" + l.source);
  return lines;
}

}  // namespace harvelo::tablekeeper
