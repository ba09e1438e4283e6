#include "harvelo/import/staging_table.h"

#include <algorithm>

#include "common/files/file_owner.h"
#include "db/dataset/field_list.h"
#include "db/dataset/sql_identifiers.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/table_files.h"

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
  try {
    table_.open(path_, dbase::Access::Exclusive);
    return;
  } catch (const dbase::DbaseError& e) {
    if (e.code() != dbase::ErrorCode::FileNotFound || !OpenWithLostIndexFile()) throw;
  }
  table_.forgetLostIndexFile();
  forgotLostIndexFile_ = true;
}

bool StagingTable::OpenWithLostIndexFile() {
  try {
    table_.open(path_, dbase::Access::Exclusive, false);
  } catch (const dbase::DbaseError&) {
    return false;  // the open with the index said what is wrong
  }
  if (table_.indexFileLost()) return true;
  table_.close();
  return false;
}

void StagingTable::EmptyAndDropIndexes(const std::vector<dbase::IndexDef>& indexes,
                                       const std::function<void()>& pump) {
  OpenExclusive();
  struct stat before {};
  if (table_.hasIndexFile() && ::stat(dbase::familyPath(path_, "mdx").c_str(), &before) == 0) indexFileBefore_ = before;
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
  KeepIndexFileOwner();
}

std::optional<StagingTable::IndexNaming> StagingTable::FindIndexFor(const std::string& indexName) {
  try {
    table_.setIndexName(indexName);
    return IndexNaming::TagName;
  } catch (const dbase::DbaseError& e) {
    if (e.code() != dbase::ErrorCode::NoSuchIndex) throw;
  }
  try {
    table_.setIndexFieldNames(indexName);
    return IndexNaming::FieldList;
  } catch (const dbase::DbaseError& e) {
    if (e.code() != dbase::ErrorCode::NoSuchIndex) throw;
  }
  return std::nullopt;
}

bool StagingTable::BuildIndexWhenMissing(const std::string& indexName) {
  if (indexName.empty()) return false;
  OpenExclusive();
  if (FindIndexFor(indexName)) return false;
  dbase::IndexDef def;
  for (const std::string& field : db::parseIndexFieldList(indexName, "[Quelle] IndexName")) {
    if (def.name.empty()) def.name = db::asciiUpper(field);
    if (!def.expression.empty()) def.expression += '+';
    def.expression += db::asciiUpper(field);
  }
  table_.addIndex(def);
  KeepIndexFileOwner();
  return true;
}

void StagingTable::KeepIndexFileOwner() {
  if (indexFileBefore_ && table_.hasIndexFile()) giveOwnerAndMode(*indexFileBefore_, dbase::familyPath(path_, "mdx"));
}

StagingTable::IndexNaming StagingTable::SetActiveIndex(const std::string& indexName) {
  if (indexName.empty()) {
    table_.setIndexName("");
    return IndexNaming::TagName;
  }
  if (const std::optional<IndexNaming> naming = FindIndexFor(indexName)) return *naming;
  table_.setIndexName(indexName);  // fails naming the index
  return IndexNaming::TagName;
}

}  // namespace harvelo::import
