/*
 * Implements what the file-table destinations share: the opening and closing events set Start and
 * the Label2 caption, and the run checks need the open index to begin with the key field. The run
 * lock takes one byte of the table's file and reads the table again once it holds that byte.
 * FileTableRecords answers each lookup with a key range on the table's current index. Lookup sets
 * the range, BeforeAppend and AfterReview clear it, and AfterAppend reads the table anew so that
 * the appended record is seen.
 */
#include "harvelo/destinations/base/file_table_destination.h"

#include <cstdint>
#include <optional>

#include "common/files/file_byte_lock.h"
#include "common/ini/job_file_keys.h"
#include "common/text/utf8.h"
#include "db/dataset/field_list.h"
#include "harvelo/delete_phase/phase_parts.h"
#include "harvelo/engine/job.h"
#include "harvelo/opening/dataset_events.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::destinations {

namespace keys = jobfile::keys;
using jobfile::read;

namespace {

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

void CheckIndexBeginsWithKey(engine::Job& job, const db::TableDataSet& table, std::vector<std::string>& problems) {
  const std::string key = read(*job.FJobIni, keys::Ziel::Schluessel);
  if (key.empty()) return;  // without a key field every append fails and ends the run
  const std::vector<std::string> fields = table.indexFields();
  // The first index field is compared with the key field ignoring case, so "UID" matches "uid"; a
  // table with no index fields always adds the problem.
  if (!fields.empty() && db::equalsIgnoringCase(fields.front(), key)) return;
  problems.push_back("[Ziel] IndexName " + Quoted(read(*job.FJobIni, keys::Ziel::indexName)) +
                     " does not begin with the key field [Ziel] Schluessel " + Quoted(key) +
                     ": the run finds records by that index and would append every record again and delete "
                     "the old ones");
}

// The table was opened before the lock was taken, perhaps while another run still wrote it: once the lock is
// held, the table is read again (header, index and records), so that every lookup of the run sees the table
// as the other run left it.
class FileRunLock : public RunLock {
 public:
  FileRunLock(std::filesystem::path file, db::TableDataSet& table) : file_(std::move(file)), table_(table) {}
  bool TryTake() override {
    // An empty optional means another holder has the byte; the table is then left as it is.
    lock_ = FileByteLock::tryLock(file_, FileByteLock::kRunLockByte);
    if (!lock_) return false;
    if (table_.isOpen()) table_.refresh();
    return true;
  }
  // Resetting the optional destroys the held FileByteLock; with none held it does nothing.
  void Release() noexcept override { lock_.reset(); }
  std::string Name() const override { return file_.string(); }

 private:
  std::filesystem::path file_;
  db::TableDataSet& table_;
  std::optional<FileByteLock> lock_;
};

}  // namespace

void FileTableDestination::TableOpened(engine::Job& job) {
  const opening::OpenStates states = opening::OpenStatesOf(job);
  // Start is enabled only when both the source and this destination are usable.
  opening::SetStart(job, opening::SourceUsable(states) && Usable(states));
  job.Ui().SetText(engine::Control::Label2, Caption(job));
}

void FileTableDestination::TableClosed(engine::Job& job) {
  opening::SetStart(job, false);
  job.Ui().SetText(engine::Control::Label2, "Destination");
}

void FileTableDestination::CheckFitsTheRun(engine::Job& job, bool deleteOption, std::vector<std::string>& problems) {
  db::TableDataSet* table = Table(job);
  // With no table or a closed one, no check runs and nothing is added to problems.
  if (table == nullptr || !table->isOpen()) return;
  CheckIndexBeginsWithKey(job, *table, problems);
  CheckTable(job, *table, deleteOption, problems);
}

void FileTableDestination::CloseRefused(engine::Job& job) {
  engine::OpenComponents& data = job.Data;
  if (data.Table2) data.Table2->close();
  if (data.Table4) data.Table4->close();
  opening::Table2AfterClose(job);
}

std::string FileTableDestination::Caption(const engine::Job& job) const {
  const db::TableDataSet* table = Table(job);
  // A closed or missing table counts as 0 records, giving "Destination 0 rec --> <path>".
  const std::int64_t count = table != nullptr && table->isOpen() ? table->recordCount() : 0;
  return "Destination " + std::to_string(count) + " rec --> " + Settings(job).Path();
}

std::unique_ptr<RunLock> FileTableDestination::Lock(engine::Job& job) {
  db::TableDataSet* table = Table(job);
  if (table == nullptr) return nullptr;
  // With no lock file (a table of another class), no lock is made and nullptr is returned.
  std::optional<std::filesystem::path> file = LockFile(*table);
  if (!file) return nullptr;
  return std::make_unique<FileRunLock>(std::move(*file), *table);
}

void FileTableDestination::AfterRecordLoop(engine::Job& job) {
  if (db::TableDataSet* table = Table(job)) table->clearRange();
}

db::DataSet& FileTableRecords::Data() { return table_; }

bool FileTableRecords::KeyFits(const std::string& key) const {
  // With no known width, every key fits; with a width of 10, a key of 12 characters does not fit.
  return !keyWidth_ || text::characterCount(key) <= static_cast<std::size_t>(*keyWidth_);
}

int FileTableRecords::Lookup(std::string& key) {
  // The range holds the single key value on the current index, so recordCount gives the hits: 2
  // means two records share the key.
  table_.setRange({key});
  return static_cast<int>(table_.recordCount());
}

void FileTableRecords::BeforeAppend() { table_.clearRange(); }

void FileTableRecords::AfterAppend() { table_.refresh(); }

void FileTableRecords::AfterReview() { table_.clearRange(); }

}  // namespace harvelo::destinations
