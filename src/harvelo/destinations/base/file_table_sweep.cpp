// The delete phase of the file-table destinations: a walk over every record, then a walk that empties the
// markers.
#include <string>

#include "harvelo/delete_phase/marker_rules.h"
#include "harvelo/delete_phase/phase_parts.h"
#include "harvelo/destinations/base/file_table_destination.h"
#include "harvelo/engine/job.h"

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

// Deletes the current record (its successor becomes current); counts a failure. True when deleted.
bool DeleteCurrent(engine::Job& job, db::TableDataSet& table) {
  try {
    table.deleteCurrent();
  } catch (const std::exception&) {
    ++job.FErrorCount;
    job.FHadErrors = true;
    return false;
  }
  ++job.FDeletedCount;
  return true;
}

void EmptyMarkers(engine::Job& job, db::TableDataSet& table) {
  for (; !table.eof(); table.next()) {
    if (!MarkerContainsValue(table.value(job.FMarkerField))) continue;
    try {
      table.edit();
      table.setText(job.FMarkerField, "");
      table.post();
    } catch (const std::exception&) {
      table.cancel();  // a marker that cannot be emptied counts as seen in the next run and is emptied then
    }
  }
  table.first();
}

}  // namespace

void FileTableDestination::Sweep(engine::Job& job) {
  db::TableDataSet* open = Table(job);
  if (open == nullptr || !open->isOpen()) {
    throw DeletePhaseError(std::string("The destination table (") + TableComponentName() + ") is not open");
  }
  db::TableDataSet& table = *open;
  engine::UserInterface& ui = job.Ui();
  RequireField(table, job.FMarkerField, "[Ziel] Merkerfeld");
  const bool scoped = !job.FSourceNameField.empty();
  if (scoped) RequireField(table, job.FSourceNameField, "[Ziel] Quellenfeld");

  int progress = 0;
  table.first();
  while (!table.eof()) {
    ui.SetStatusPanel(0, std::to_string(++progress));
    ui.ProcessPendingMessages();
    const bool seen = MarkerContainsValue(table.value(job.FMarkerField));
    if (seen || !InTableScope(scoped, scoped ? table.value(job.FSourceNameField) : std::nullopt, job.FSourceName)) {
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
      DeleteCurrent(job, table);  // on failure the same record comes round again
    } else if (!DeleteCurrent(job, table)) {
      table.next();
    }
  }

  AfterDeleteWalk(table);
  table.first();
  EmptyMarkers(job, table);
}

}  // namespace harvelo::destinations
