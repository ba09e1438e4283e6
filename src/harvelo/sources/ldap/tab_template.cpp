/*
 * Builds the template from directory passes. TemplateRun reads the tab captions from the job file,
 * then runs one query per TemplatePass and turns each entry that has a first name and a line into
 * a TemplateDevice. Only after every pass has been read does it build the INI text with
 * BuildTemplateText and write it into the single template row, updating the row when one exists
 * and inserting one otherwise. A failed query, an abort or a thrown error marks the run
 * incomplete, stops the remaining passes and leaves the row untouched. An entry that throws is
 * skipped and counted, so the row is still written but the run returns false.
 */
#include "harvelo/sources/ldap/tab_template.h"

#include <exception>

#include "common/ini/job_file_keys.h"
#include "db/dataset/sql_identifiers.h"
#include "db/dataset/dataset.h"
#include "db/postgres/pg_query.h"
#include "harvelo/engine/job.h"
#include "harvelo/numbers/digits_only.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/sources/ldap/ado_form.h"
#include "harvelo/sources/ldap/ldap_entry_values.h"
#include "harvelo/sources/ldap/ldap_statements.h"
#include "harvelo/sources/ldap/template_ini.h"
#include "common/text/utf8.h"
#include "platform/directory/directory_record_set.h"

namespace harvelo::ldapsource {
namespace {

namespace keys = jobfile::keys;

constexpr const char* kWorkFileName = "worktmp.ini";

// Any failure reading an optional field gives an empty value, so that field alone does not drop
// the entry.
std::string readOrEmpty(const directory::DirectoryRecordSet& entry, const std::string& attribute) {
  try {
    return TextValue(entry, attribute);
  } catch (const std::exception&) {
    return {};
  }
}

// Digits only when asked, then the last `size` characters when size > 0, then the prefix in front.
std::string shaped(std::string value, bool digitsOnly, int size, const std::string& prefix) {
  if (digitsOnly) value = numbers::DigitsOnly(value);
  // Example: "+49 (89) 5551234" with digitsOnly, size 4 and prefix "0" becomes "49895551234", then
  // "1234", then "01234".
  if (size > 0) value = std::string(text::lastCharacters(value, static_cast<std::size_t>(size)));
  return prefix + value;
}

class TemplateRun {
 public:
  TemplateRun(engine::Job& job, TAdoForm& form) : job_(job), form_(form) {}

  bool Execute() {
    job_.Ui().ProcessPendingMessages();
    engine::OpenComponents& data = job_.Data;
    if (data.PSQLQuery1 && data.PSQLQuery1->isOpen()) data.PSQLQuery1->close();
    try {
      captions_.clear();
      // Captions exist only for tabs 1..FTemplateTabCount, so a count of zero or below leaves
      // captions_ empty; they feed the pass statements and [Groups].
      for (int n = 1; n <= job_.FTemplateTabCount; ++n) captions_.push_back(jobfile::read(*job_.FJobIni, keys::WendrixTemplate::tab, n));
      for (const TemplatePass& pass : TemplatePasses(job_.FTemplateTabCount, job_.FTemplateAllRestTab)) {
        if (!complete_) break;  // nothing of this run will be written: the remaining passes are not read
        if (job_.AbortRequested()) {
          job_.LogLine("The run was aborted before the directory was read to its end", "err");
          complete_ = false;
          break;
        }
        Pass(pass);
      }
    } catch (const std::exception& e) {
      job_.LogLine(e.what(), "err");
      complete_ = false;
    }
    form_.CloseDataset();
    // The total counts the devices gathered so far, even on an incomplete run where nothing is
    // written.
    job_.LogLine("total " + std::to_string(devices_.size()), "inf");
    bool written = true;
    if (!complete_) {
      job_.LogLine("The directory was not read completely: the template " + job_.FTemplateName + " was left unchanged",
                   "err");
    } else if (!devices_.empty()) {
      written = WriteRow();
    }
    job_.LogLine("LDAP WX Template " + job_.FTemplateName + " ready", "inf");
    // Skipped entries make the result false even though the row was written.
    return complete_ && written && unreadEntries_ == 0;
  }

 private:
  engine::Job& job_;
  TAdoForm& form_;
  std::vector<std::string> captions_;
  std::vector<TemplateDevice> devices_;
  bool complete_ = true;
  int unreadEntries_ = 0;

  void Pass(const TemplatePass& pass) {
    form_.CloseDataset();
    form_.CommandText.clear();
    form_.CommandText = TemplatePassStatement(job_, captions_, pass.pass, pass.rest);
    try {
      form_.QueryStep();
    } catch (const std::exception& e) {
      job_.LogLine("LDAP Query failed", "err");
      job_.LogLine(e.what(), "err");
      complete_ = false;
      return;
    }
    // A query that succeeds without opening a dataset counts as an empty pass, not a failure.
    if (!form_.DatasetOpen()) return;
    directory::DirectoryRecordSet& entries = *form_.AdoDataset1();
    // passCount holds only this pass's devices for the status line; panel 0 shows the running
    // total over all passes.
    int passCount = 0;
    for (entries.moveFirst(); !entries.eof(); entries.moveNext()) {
      job_.Ui().ProcessPendingMessages();
      try {
        if (Device(entries, pass.tab)) ++passCount;
      } catch (const std::exception& e) {
        // An entry that cannot be read is skipped, and the run ends with errors.
        job_.LogLine("The entry " + entries.dn() + " was left out of the template: " + e.what(), "err");
        ++unreadEntries_;
      }
    }
    job_.SetStatus(std::to_string(passCount));
    job_.Ui().SetStatusPanel(0, std::to_string(devices_.size()));
    form_.CloseDataset();
  }

  // Adds the entry as a device when it has a name and a line; false otherwise.
  bool Device(const directory::DirectoryRecordSet& entry, int tab) {
    // This read is unguarded: if it throws, Pass skips the entry and counts it, whereas an empty
    // first name only returns false without being counted.
    if (TextValue(entry, job_.FTemplateNameField1).empty()) return false;
    const std::string name1 = readOrEmpty(entry, job_.FTemplateNameField1);
    const std::string name2 = readOrEmpty(entry, job_.FTemplateNameField2);
    const std::string line = readOrEmpty(entry, job_.FTemplateLineField);
    // An entry without a line is no device: the four lists stay paired. A line that the shaping below
    // empties (no digit in it) still gives a device, with an empty line name or the prefix alone.
    if (name1.empty() || line.empty()) return false;
    TemplateDevice device;
    // Example: "Anna" and "Berg" give "Anna Berg"; with an empty second name the result is "Anna".
    device.name = name2.empty() ? name1 : name1 + " " + name2;
    device.lineName = shaped(line, job_.FTemplateLineDigitsOnly, job_.FTemplateLineSize, job_.FTemplateLinePrefix);
    device.lineNr = shaped(readOrEmpty(entry, job_.FTemplateBueroField), job_.FTemplateBueroDigitsOnly,
                           job_.FTemplateBueroSize, job_.FTemplateBueroPrefix);
    device.tab = tab;
    devices_.push_back(std::move(device));
    return true;
  }

  // False (logged) when the row could not be written.
  bool WriteRow() {
    try {
      // The configured table name is checked before it is pasted into the SQL below, because
      // identifiers cannot be bound as parameters.
      const std::string table = db::requireTableName(jobfile::read(*job_.FJobIni, keys::WendrixTemplate::dest_TableName),
                                                     "[WendrixTemplate] dest_TableName");
      db::PgConnection& connection = opening::PreparePSQLDatabase1(job_);
      const db::PgResult found =
          connection.query("select ini_values from " + table + " where ini_name = $1 limit 1", {job_.FTemplateName});
      const bool exists = found.rowCount() > 0;
      const std::string existing = exists ? std::string(found.text(0, 0)) : std::string();
      const std::string text = BuildTemplateText(job_.FWorkDir / kWorkFileName, existing,
                                                 job_.FTemplateTabCount > 0 ? captions_ : std::vector<std::string>{},
                                                 devices_);
      if (exists) {
        // The row is picked by ctid through a limit-1 subquery, so only one row changes even when
        // several rows share the template name.
        connection.exec("update " + table +
                            " set ini_values = $1, date_time = localtimestamp where ctid = (select ctid from " + table +
                            " where ini_name = $2 limit 1)",
                        {text, job_.FTemplateName});
      } else {
        connection.exec("insert into " + table + " (ini_name, ini_values, date_time) values ($1, $2, localtimestamp)",
                        {job_.FTemplateName, text});
      }
    } catch (const std::exception& e) {
      job_.LogLine(e.what(), "err");
      return false;
    }
    return true;
  }
};

}  // namespace

// Example: (3, 2) gives passes {1,1}, {2,2}, {3,3} and a rest pass {4, tab 2}. (3, 5) gives no
// rest pass. (0, any) gives the single pass {0, tab 1}.
std::vector<TemplatePass> TemplatePasses(int tabCount, int allRestTab) {
  std::vector<TemplatePass> passes;
  if (tabCount == 0) {
    passes.push_back({0, 1, false});
  } else if (tabCount > 0) {
    for (int i = 1; i <= tabCount; ++i) passes.push_back({i, i, false});
    if (allRestTab >= 1 && allRestTab <= tabCount) passes.push_back({tabCount + 1, allRestTab, true});
  }
  return passes;
}

void OpenTemplateQuery(engine::Job& job, TAdoForm& form) {
  form.CloseDataset();
  form.CommandText.clear();
  form.CommandText = OpenTemplateStatement(job);
  try {
    // A failure is logged but not thrown, so the caller finds the dataset closed.
    form.QueryStep();
  } catch (const std::exception& e) {
    job.LogLine(e.what(), "err");
    job.LogLine(form.CommandText, "inf");
  }
}

bool BuildTabTemplate(engine::Job& job, TAdoForm& form) { return TemplateRun(job, form).Execute(); }

}  // namespace harvelo::ldapsource
