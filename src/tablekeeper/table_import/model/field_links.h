#pragma once
// The field links of the table-to-table import: the source and destination field lists, the links made
// between them (by hand or by equal names) and the mapping lines "DEST=SOURCE" the batch move takes.
#include <string>
#include <utility>
#include <vector>

namespace harvelo::tablekeeper {

struct FieldLink {
  std::string source;
  std::string destination;
};

class FieldLinks {
 public:
  // A newly chosen table's fields fill its list (sorted when the lists are sorted); links made before stay.
  void setSourceFields(std::vector<std::string> names);
  void setDestinationFields(std::vector<std::string> names);
  const std::vector<std::string>& sourceFields() const { return source_; }
  const std::vector<std::string>& destinationFields() const { return destination_; }

  // Links the source field at `sourceIndex` with the destination field at `destinationIndex` (both lists
  // lose them); false when either index is not a list entry.
  bool link(int sourceIndex, int destinationIndex);
  // Gives the link at `row` back to the lists (0-based); false when there is no such link.
  bool unlink(int row);
  // Links every source field with the destination field of exactly the same name (case-sensitive),
  // source fields in list order, destination fields searched from the top.
  void linkEqualNames();
  // Sorts both lists; they stay sorted from then on.
  void sort();
  bool sorted() const { return sorted_; }
  // Clears the lists and the links.
  void reset();

  const std::vector<FieldLink>& links() const { return links_; }
  std::size_t count() const { return links_.size(); }
  // One line per link: destination field, "=", source field.
  std::vector<std::string> mappingLines() const;

 private:
  void insert(std::vector<std::string>& list, std::string name) const;

  std::vector<std::string> source_;
  std::vector<std::string> destination_;
  std::vector<FieldLink> links_;
  bool sorted_ = false;
};

}  // namespace harvelo::tablekeeper
