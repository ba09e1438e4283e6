#pragma once
// What the duplicate review acts on: the records of the destination that share one record key (the
// destination data set holds exactly these while the review is open) and the source record in work.
// Synch copies the source record onto one match, Delete removes one; failures count as failed records of
// the run. Display-free: the review dialog shows it, tests drive it directly.
#include <string>
#include <vector>

#include "harvelo/destinations/base/record_destination.h"
#include "harvelo/engine/user_interface.h"
#include "harvelo/run/record_key.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::run {

class DuplicateReviewSession : public engine::DuplicateReview {
 public:
  // key: the record key of the loop, as it was looked up.
  DuplicateReviewSession(engine::Job& job, destinations::RecordDestination& destination, std::string key,
                         FieldTextReader readSource, bool deleteOption);

  std::vector<std::string> ColumnNames() const override { return columns_; }
  int MatchCount() const override { return static_cast<int>(rows_.size()); }
  std::vector<std::string> Row(int index) const override;
  void Synch(int index) override;
  void Delete(int index) override;
  std::string SkipCaption() const override { return touched_ ? "&Next" : "&Skip"; }
  bool CanDelete() const override { return deleteEnabled_; }
  bool CanSynch() const override { return deleteEnabled_; }

  const std::string& Key() const { return key_; }

 private:
  void ReadMatches();
  void MoveTo(int index);

  engine::Job& job_;
  destinations::RecordDestination& destination_;
  std::string key_;
  FieldTextReader readSource_;
  bool deleteOption_;
  bool touched_ = false;
  bool deleteEnabled_ = true;
  std::vector<std::string> columns_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace harvelo::run
