#include "harvelo/import/staging_table.h"

#include <algorithm>

#include "db/dataset/field_list.h"

namespace harvelo::import {

namespace {

bool HasIndex(const std::vector<dbase::IndexDef>& indexes, const std::string& name) {
  return std::any_of(indexes.begin(), indexes.end(),
                     [&](const dbase::IndexDef& def) { return db::equalsIgnoringCase(def.name, name); });
}

}  // namespace

StagingTable::StagingTable(std::filesystem::path dbf) : path_(std::move(dbf)) {}

std::vector<dbase::IndexDef> StagingTable::ReadIndexDefinitions() {
  if (table_.isOpen()) return table_.indexDefs();
  dbase::DbaseTable reader;
  reader.open(path_, dbase::Access::ReadOnly);
  return reader.indexDefs();
}

void StagingTable::OpenExclusive() {
  if (table_.isOpen() && table_.isExclusive()) return;
  table_.close();
  table_.open(path_, dbase::Access::Exclusive);
}

void StagingTable::EmptyAndDropIndexes(const std::vector<dbase::IndexDef>& indexes,
                                       const std::function<void()>& pump) {
  OpenExclusive();
  table_.emptyTable();
  for (const dbase::IndexDef& index : indexes) {
    if (HasIndex(table_.indexDefs(), index.name)) table_.deleteIndex(index.name);
    pump();
  }
  table_.setIndexName("");
  table_.first();
}

void StagingTable::Append() { table_.append(); }

void StagingTable::SetText(const std::string& field, const std::string& value) { table_.setText(field, value); }

void StagingTable::Post() { table_.post(); }

void StagingTable::Cancel() { table_.cancel(); }

std::uint32_t StagingTable::RecordCount() { return table_.recordCount(); }

void StagingTable::Close() { table_.close(); }

void StagingTable::RecreateIndexes(const std::vector<dbase::IndexDef>& indexes, const std::function<void()>& pump) {
  OpenExclusive();
  for (const dbase::IndexDef& index : indexes) {
    if (!HasIndex(table_.indexDefs(), index.name)) table_.addIndex(index);
    pump();
  }
}

void StagingTable::SetActiveIndex(const std::string& tag) { table_.setIndexName(tag); }

}  // namespace harvelo::import
