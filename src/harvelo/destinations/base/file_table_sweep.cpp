// The delete phase of the file-table destinations: a walk over every record, then a walk that empties the
// markers; and the emptying walk alone, limited to the run's scope (ResetMarkers).
#include <string>

#include "harvelo/delete_phase/marker_rules.h"
#include "harvelo/delete_phase/phase_parts.h"
#include "harvelo/destinations/base/file_table_destination.h"
#include "harvelo/engine/job.h"
#include "harvelo/run/record_outcome.h"

namespace harvelo::destinations {

using deletephase::DeletePhaseError;
using deletephase::InTableScope;
using deletephase::MarkerContainsValue;
using engine::Control;
using engine::YesNoAllAnswer;

namespace {

void RequireField(const db::TableDataSet& table, const std::string& field, const char* key) {
  if (field.empty()) throw DeletePhaseError(std::string("No ") + key + " is set for the delete phase");
  if (!table.hasField(field))
    throw DeletePhaseError(std::string(key) + " field '" + field + "' not found in the destination table");
}

// The question for the current record; with nobody to answer it, No and a log line saying so.
YesNoAllAnswer AskToDelete(engine::Job& job, const db::TableDataSet& table) {
  const std::string record = table.text(job.FDestKeyField) + " -> " + table.text(job.FDestFields[1]);
  if (job.NobodyCanAnswer()) {
    job.LogLine("Delete question for " + record + " answered No (nobody can answer it in this run)", "inf");
    return YesNoAllAnswer::No;
  }
  return job.Ui().AskYesNoAll(
      record + " is not exisiting in the source" + "\r" + "Delete this record in the destination?", job.FSourceName);
}

// The key of the current record for a line about it; the key field's own failure when it cannot be read.
std::string CurrentKey(const engine::Job& job, const db::TableDataSet& table) {
  try {
    return table.text(job.FDestKeyField);
  } catch (const std::exception& e) {
    return std::string("(") + e.what() + ")";
  }
}

// Deletes the current record (its successor becomes current); counts a failure apart from the record loop's
// and logs its reason ("err", once per reason and run). True when deleted.
bool DeleteCurrent(engine::Job& job, db::TableDataSet& table, deletephase::SweepFailures& failures) {
  try {
    table.deleteCurrent();
  } catch (const std::exception& e) {
    run::LogFailureOnce(job, "A record could not be deleted", CurrentKey(job, table), e);
    ++failures.notDeleted;
    job.FHadErrors = true;
    return false;
  }
  ++job.FDeletedCount;
  return true;
}

bool InScope(const engine::Job& job, const db::TableDataSet& table) {
  const bool scoped = !job.FSourceNameField.empty();
  return InTableScope(scoped, scoped ? table.value(job.FSourceNameField) : std::nullopt, job.FSourceName);
}

// Empties every marker that contains the marker value (`inScopeOnly`: only those of the run's scope), from
// the first record to the last; the table stands on its first record afterwards. A marker that cannot be
// emptied is counted as failed, its reason logged ("err", once per reason and run), and makes the run one with
// errors.
deletephase::TaskCount EmptyMarkers(engine::Job& job, db::TableDataSet& table, bool inScopeOnly) {
  deletephase::TaskCount count;
  for (table.first(); !table.eof(); table.next()) {
    if (!MarkerContainsValue(table.value(job.FMarkerField))) continue;
    if (inScopeOnly && !InScope(job, table)) continue;
    try {
      table.edit();
      table.setText(job.FMarkerField, "");
      table.post();
      ++count.done;
    } catch (const std::exception& e) {
      table.cancel();
      run::LogFailureOnce(job, "A reminder field could not be reset", CurrentKey(job, table), e);
      ++count.failed;
      job.FHadErrors = true;
    }
  }
  table.first();
  return count;
}

// The open destination table with the fields the phase needs; throws DeletePhaseError naming what is missing.
db::TableDataSet& PhaseTable(engine::Job& job, db::TableDataSet* open, const char* componentName) {
  if (open == nullptr || !open->isOpen()) {
    throw DeletePhaseError(std::string("The destination table (") + componentName + ") is not open");
  }
  RequireField(*open, job.FMarkerField, "[Ziel] Merkerfeld");
  if (!job.FSourceNameField.empty()) RequireField(*open, job.FSourceNameField, "[Ziel] Quellenfeld");
  return *open;
}

}  // namespace

deletephase::SweepFailures FileTableDestination::Sweep(engine::Job& job) {
  db::TableDataSet& table = PhaseTable(job, Table(job), TableComponentName());
  engine::UserInterface& ui = job.Ui();
  deletephase::SweepFailures failures;

  int progress = 0;
  table.first();
  while (!table.eof()) {
    ui.SetStatusPanel(0, std::to_string(++progress));
    ui.ProcessPendingMessages();
    const bool seen = MarkerContainsValue(table.value(job.FMarkerField));
    if (seen || !InScope(job, table)) {
      table.next();
      continue;
    }
    if (ui.IsChecked(Control::CheckBox2)) {
      const YesNoAllAnswer answer = AskToDelete(job, table);
      if (answer == YesNoAllAnswer::No) {
        table.next();
        continue;
      }
      if (answer == YesNoAllAnswer::All) {
        ui.SetChecked(Control::CheckBox2, false);
        ui.ProcessPendingMessages();
      }
      DeleteCurrent(job, table, failures);  // on failure the same record comes round again
    } else if (!DeleteCurrent(job, table, failures)) {
      table.next();
    }
  }

  AfterDeleteWalk(table);
  failures.notReset = EmptyMarkers(job, table, false).failed;
  return failures;
}

deletephase::TaskCount FileTableDestination::ResetMarkers(engine::Job& job) {
  db::TableDataSet* table = Table(job);
  const auto lacks = [table](const std::string& field) { return field.empty() || !table->hasField(field); };
  // A table without the fields holds no marker to empty; the record loop and the phase say what is missing.
  if (table == nullptr || !table->isOpen() || lacks(job.FMarkerField) ||
      (!job.FSourceNameField.empty() && lacks(job.FSourceNameField))) {
    return {};
  }
  return EmptyMarkers(job, *table, true);
}

}  // namespace harvelo::destinations
