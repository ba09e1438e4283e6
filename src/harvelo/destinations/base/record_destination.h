#pragma once
// The destination phone book of the record loops, whatever its kind: one lookup per record key, after
// which the destination data set holds exactly the records found (the key range of a TurboDB or dBase
// table, the result of the select of an ODBC or PostgreSQL destination), the cursor on the first one.
// Each kind makes its own (Destination::Records, Destination::LoopRecords).
#include <exception>
#include <optional>
#include <string>

#include "db/dataset/dataset.h"

namespace harvelo::destinations {

class RecordDestination {
 public:
  virtual ~RecordDestination() = default;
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
  // Before the pending change of a record is posted (key: the record key; appended: a new record). A
  // destination that sends writes ahead counts a write refused later as failed and takes it back from the
  // processed or added count, which the loop raised when the post returned.
  virtual void BeforePost(const std::string& key, bool appended) {
    (void)key;
    (void)appended;
  }
  // After the last record: every write has reached the destination and its failures are counted.
  virtual void Finish() {}
  // When `failure` means that the destination's server can no longer be reached (the connection was lost,
  // and nothing that follows can be written): the err line that says so, naming the server. The record loop
  // then stops. Nothing for any other failure.
  virtual std::optional<std::string> LostConnection(const std::exception& failure) const {
    (void)failure;
    return std::nullopt;
  }

  // Whether the record loop writes the KPX numbers (SQL destinations; the file tables get theirs from the
  // KPX check pass after the run).
  virtual bool WritesKpxNumbers() const = 0;
  // Whether a failed post of an appended record is logged and counted where the loop asks for it
  // (RecordSyncOptions::guardPostgresAppendPost) instead of ending the run.
  virtual bool GuardsAppendPost() const { return false; }
  // Whether a Notes record writes where it came from (universal id, database, view) into the info columns.
  virtual bool TakesNotesOrigin() const { return false; }
};

}  // namespace harvelo::destinations
