// Linking the fields of the table-to-table import: by hand, by equal names, sorted lists, unlinking.
#include <gtest/gtest.h>

#include "tablekeeper/table_import/model/field_links.h"

namespace harvelo::tablekeeper {
namespace {

using Names = std::vector<std::string>;

// Names are compared exactly, so "name" stays in the destination list. The mapping lines follow
// the source order and have the form destination=source.
TEST(FieldLinks, EqualNamesAreCaseSensitive) {
  FieldLinks links;
  links.setSourceFields({"NAME", "ORT", "PLZ"});
  links.setDestinationFields({"name", "PLZ", "NAME"});
  links.linkEqualNames();
  EXPECT_EQ(links.mappingLines(), (Names{"NAME=NAME", "PLZ=PLZ"}));
  EXPECT_EQ(links.sourceFields(), (Names{"ORT"}));
  EXPECT_EQ(links.destinationFields(), (Names{"name"}));
}

// Linking must also work when the last source field is linked, which leaves the source list empty.
TEST(FieldLinks, EqualNamesWhenTheLastSourceFieldIsLinked) {
  FieldLinks links;
  links.setSourceFields({"A", "B"});
  links.setDestinationFields({"B", "A"});
  links.linkEqualNames();
  EXPECT_EQ(links.mappingLines(), (Names{"A=A", "B=B"}));
  EXPECT_TRUE(links.sourceFields().empty());
}

TEST(FieldLinks, LinkUnlinkAndSortedLists) {
  FieldLinks links;
  links.setSourceFields({"Field1", "Field3", "Field2"});
  links.setDestinationFields({"NAME", "ORT", "BUERO"});
  // Index 3 is out of range for three source fields, so link returns false and creates no link.
  EXPECT_FALSE(links.link(3, 0));
  EXPECT_TRUE(links.link(0, 0));
  // The first link takes Field1 and NAME out of the lists, so the same indexes now link Field3 to
  // ORT.
  EXPECT_TRUE(links.link(0, 0));
  EXPECT_EQ(links.mappingLines(), (Names{"NAME=Field1", "ORT=Field3"}));
  EXPECT_EQ(links.count(), 2u);
  links.sort();
  // After sort, link 0 is NAME=Field1. Unlinking it returns both fields to their lists in sorted
  // order.
  EXPECT_TRUE(links.unlink(0));
  EXPECT_EQ(links.sourceFields(), (Names{"Field1", "Field2"}));
  EXPECT_EQ(links.destinationFields(), (Names{"BUERO", "NAME"}));
  // Only one link remains, so index 1 is refused.
  EXPECT_FALSE(links.unlink(1));
  EXPECT_TRUE(links.unlink(0));
  EXPECT_EQ(links.count(), 0u);
  EXPECT_EQ(links.sourceFields(), (Names{"Field1", "Field2", "Field3"}));
  // A new source keeps the links; the lists stay sorted.
  links.link(0, 0);
  // Replacing the source list keeps the existing link, and the new names are sorted as well.
  links.setSourceFields({"Z", "B"});
  EXPECT_EQ(links.sourceFields(), (Names{"B", "Z"}));
  EXPECT_EQ(links.mappingLines(), (Names{"BUERO=Field1"}));
  // Reset clears the links and both lists, but sorting stays switched on.
  links.reset();
  EXPECT_EQ(links.count(), 0u);
  EXPECT_TRUE(links.sourceFields().empty());
  EXPECT_TRUE(links.sorted());
}

}  // namespace
}  // namespace harvelo::tablekeeper
