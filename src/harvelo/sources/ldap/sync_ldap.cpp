#include "harvelo/sources/ldap/sync_ldap.h"

#include <exception>
#include <optional>
#include <sstream>

#include "db/dataset/dataset.h"
#include "db/postgres/pg_query.h"
#include "harvelo/engine/job.h"
#include "harvelo/numbers/digits_only.h"
#include "harvelo/numbers/tapi_line.h"
#include "harvelo/run/lost_connection.h"
#include "harvelo/run/run_values.h"
#include "harvelo/sources/ldap/ado_form.h"
#include "harvelo/sources/ldap/ldap_row_sink.h"
#include "harvelo/sources/ldap/ldap_statements.h"
#include "pictures/picture_normaliser.h"
#include "platform/directory/directory_record_set.h"

namespace harvelo::ldapsource {
namespace {

constexpr int kPictureSize = 256;
constexpr std::size_t kSmallestPicture = 10;  // pictures of this size or less are not read

// The entry's picture normalised to a 256x256 JPEG; empty when it has none, a small one, or one that cannot be
// read.
std::string EntryPicture(const directory::DirectoryRecordSet& entry, const std::string& attribute) {
  if (attribute.empty()) return {};
  try {
    if (entry.actualSize(attribute) <= kSmallestPicture) return {};
    std::istringstream source(entry.firstValueBytes(attribute));
    std::ostringstream jpeg;
    if (!pictures::ResizePictureStream(source, jpeg, kPictureSize, kPictureSize, pictures::kWhiteBackColor,
                                       pictures::PictureKind::None)) {
      return {};
    }
    return std::move(jpeg).str();
  } catch (const std::exception&) {
    return {};
  }
}

class LdapRun {
 public:
  LdapRun(engine::Job& job, TAdoForm& form)
      : job_(job), form_(form), settings_(TelephoneSettings::FromJob(job)), dialable_(JobDialableNumber(job)) {}

  bool Execute() {
    try {
      job_.Ui().ProcessPendingMessages();
      CloseDestinationView();
      sink_ = MakeLdapRowSink(job_);
      if (job_.FLdapLetterBlocks) {
        // After a block that failed nothing of the run will be kept: the remaining blocks are not read.
        for (char letter = 'a'; letter <= 'z' && Reading(); ++letter) {
          Block(LetterBlockStatement(job_, letter), std::string(1, letter) + "*");
        }
        if (Reading()) Block(RestBlockStatement(job_), "other*");
        Finish();
        form_.CloseDataset();
      } else {
        Single();
        Finish();
      }
    } catch (const std::exception& e) {
      complete_ = false;
      const std::optional<std::string> lost = run::LostConnectionLine(job_, e);
      if (lost) {
        // The destination's server is gone: nothing of this run was kept. The job run logs the line that says so.
        Discard(true);
        form_.CloseDataset();
        job_.FNameLines.clear();
        job_.LogLine("total 0", "inf");
        job_.LogLine("LDAP Ready", "inf");
        throw run::RecordLoopStopped(*lost);
      }
      job_.LogLine("LDAP Query failed", "err");
      job_.LogLine(e.what(), "err");
      Discard();
      form_.CloseDataset();
    }
    if (!complete_) job_.FNameLines.clear();
    job_.LogLine("LDAP Ready", "inf");
    return complete_ && unreadEntries_ == 0 && (!sink_ || sink_->Refused() == 0);
  }

 private:
  engine::Job& job_;
  TAdoForm& form_;
  TelephoneSettings settings_;
  DialableFn dialable_;
  std::unique_ptr<LdapRowSink> sink_;
  bool begun_ = false;
  bool complete_ = true;
  int read_ = 0;
  int unreadEntries_ = 0;

  bool Stopped() const { return job_.AbortRequested(); }
  bool Reading() const { return complete_ && !Stopped(); }

  // The LDAP run's own writers (ldap_row_sink.h) go by the destination kind, and so does the view they
  // write under.
  void CloseDestinationView() {
    engine::OpenComponents& data = job_.Data;
    if (job_.FDestPostgres()) {
      if (data.PSQLQuery1 && data.PSQLQuery1->isOpen()) data.PSQLQuery1->close();
    } else if (data.Table4 && data.Table4->isOpen()) {
      data.Table4->close();
    }
  }

  // Runs a statement; false (logged) when it failed.
  bool Query(const std::string& statement) {
    form_.CloseDataset();
    form_.CommandText = statement;
    try {
      form_.QueryStep();
      return true;
    } catch (const std::exception& e) {
      job_.LogLine("LDAP Query failed", "err");
      job_.LogLine(e.what(), "err");
      complete_ = false;
      return false;
    }
  }

  void Block(const std::string& statement, const std::string& panel) {
    form_.CloseDataset();
    form_.CommandText.clear();
    job_.Ui().SetStatusPanel(1, panel);
    if (!Query(statement) || !form_.DatasetOpen()) return;
    Entries();
  }

  void Single() {
    if (!form_.DatasetOpen() && !Query(SingleStatement(job_))) return;
    if (form_.DatasetOpen()) Entries();
  }

  void Entries() {
    if (!begun_) {
      sink_->Begin();
      begun_ = true;
    }
    directory::DirectoryRecordSet& entries = *form_.AdoDataset1();
    entries.moveFirst();
    while (!entries.eof()) {
      if (Stopped()) {
        job_.LogLine("The run was aborted before the directory was read to its end", "err");
        complete_ = false;
        return;
      }
      job_.Ui().ProcessPendingMessages();
      Entry(entries);
      ++read_;
      job_.SetStatus(std::to_string(read_));
      job_.Ui().SetStatusPanel(0, std::to_string(sink_->Written()));
      entries.moveNext();
    }
  }

  void Entry(const directory::DirectoryRecordSet& entry) {
    try {
      if (TextValue(entry, job_.FLdapAttrName).empty()) return;
      LdapEntryRow row;
      row.dn = entry.dn();
      row.lineValue = AddNameListLine(entry, job_, job_.FNameLines);
      row.values = ReadLdapRow(entry, job_, settings_, dialable_);
      // Only the PostgreSQL writer keeps pictures (ldap_row_sink.h).
      if (job_.FDestPostgres()) row.picture = EntryPicture(entry, job_.FLdapAttrImage);
      sink_->Add(std::move(row));
    } catch (const std::exception& e) {
      run::StopOnLostConnection(job_, e);
      // An entry whose values cannot be read (a value no column can hold) is skipped, and the run ends with
      // errors.
      job_.LogLine(NotWrittenLine(entry.dn(), e.what()), "err");
      ++unreadEntries_;
    }
  }

  void Finish() {
    if (complete_ && begun_) {
      sink_->Finish(true);
    } else {
      const bool undone = begun_;
      Discard();
      if (undone) job_.LogLine("The directory was not read completely: the destination was left unchanged", "err");
    }
    job_.Ui().SetStatusPanel(0, std::to_string(complete_ ? sink_->Written() : 0));
    job_.LogLine("total " + std::to_string(complete_ ? sink_->Written() : 0), "inf");
  }

  // Undoes the run's unit of work; `quietly`: a failure of that is not logged (the server is gone).
  void Discard(bool quietly = false) {
    if (sink_ && begun_) {
      try {
        sink_->Finish(false);
      } catch (const std::exception& e) {
        if (!quietly) job_.LogLine(e.what(), "err");
      }
    }
    begun_ = false;
  }
};

}  // namespace

DialableFn JobDialableNumber(engine::Job& job) {
  return [&job](const std::string& number) {
    if (!job.FTapi) return numbers::DigitsOnly(number);
    std::string value = number;
    return job.FTapi->DialableNumber(value, job.FAreaCode, job.FCountryCodes);
  };
}

bool SyncLdap(engine::Job& job, TAdoForm& form) { return LdapRun(job, form).Execute(); }

}  // namespace harvelo::ldapsource
