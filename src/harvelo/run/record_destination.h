#pragma once
// The destination phone book of the record loops, whatever its kind: one lookup per record key, after
// which the destination data set holds exactly the records found (the key range of a TurboDB or dBase
// table, the result of the select of an ODBC or PostgreSQL destination), the cursor on the first one.
#include <memory>
#include <string>

#include "db/dataset/dataset.h"
#include "harvelo/engine/job_kinds.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::run {

using engine::TDestinationKind;

class RecordDestination {
 public:
  virtual ~RecordDestination() = default;
  virtual TDestinationKind Kind() const = 0;
  // The data set that holds the records found and takes edits and appends.
  virtual db::DataSet& Data() = 0;
  // Whether the key fits into the destination's key field: a dBase field cuts a longer text, and the cut
  // key would merge two records into one.
  virtual bool KeyFits(const std::string& key) const {
    (void)key;
    return true;
  }
  // Looks the key up and returns the number of hits. An ODBC destination replaces every single quote of
  // the key by "%" and the key keeps that form for the rest of the record.
  virtual int Lookup(std::string& key) = 0;
  // Before an append: a table lets go of the key range.
  virtual void BeforeAppend() {}
  // After an appended record was posted: a table shows all records again and reads them anew.
  virtual void AfterAppend() {}
  // After the duplicate review: a table lets go of the key range.
  virtual void AfterReview() {}
  // After the loop: a table shows all its records again.
  virtual void ResetRange() {}
  // Before the pending change of a record is posted (key: the record key; appended: a new record).
  virtual void BeforePost(const std::string& key, bool appended) {
    (void)key;
    (void)appended;
  }
  // After the last record: every write has reached the destination and its failures are counted.
  virtual void Finish() {}

  bool IsSql() const { return !engine::IsFileTableDestination(Kind()); }
};

// The destination of the job's kind. Throws when its data set is not open.
std::unique_ptr<RecordDestination> MakeRecordDestination(engine::Job& job);

struct RunValues;

// The same for a whole record loop. A PostgreSQL destination then reads the destination table once and
// looks keys up in memory; its writes travel ahead without waiting for each answer (a failed write is
// counted when its answer arrives, a failed edit gets its marker written alone afterwards). A key found
// more than once is looked up with the select of the plain destination, so that the duplicate handling
// sees exactly the matching records.
std::unique_ptr<RecordDestination> MakeLoopDestination(engine::Job& job, RunValues& values, bool deleteOption);

}  // namespace harvelo::run
