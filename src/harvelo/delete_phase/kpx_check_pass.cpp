// The KPX check pass of the file-table destinations (TurboDB, dBase): the four KPX numbers of every record.
#include <array>
#include <string>

#include "harvelo/delete_phase/delete_phase.h"
#include "harvelo/delete_phase/phase_parts.h"
#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"
#include "harvelo/numbers/kpx_number.h"

namespace harvelo::deletephase {

namespace {

struct KpxPair {
  const char* source;
  const char* target;
};
constexpr std::array<KpxPair, 4> kKpxPairs{{
    {"BUERO", "BUERO_NR"}, {"MOBIL", "MOBIL_NR"}, {"ALTERNATIV", "ALTERN_NR"}, {"PRIVAT", "PRIVAT_NR"}}};

void FillKpxNumbers(engine::Job& job, db::TableDataSet& table, const numbers::KpxJobState& rule) {
  for (const KpxPair& pair : kKpxPairs) {
    const std::string value = table.text(pair.source);
    table.setText(pair.target, value.empty() ? std::string() : numbers::KpxNumber(value, rule, *job.FTapi));
  }
}

}  // namespace

void KpxCheckPass(engine::Job& job) {
  // Null for the SQL destinations: they get their KPX numbers in the record loop.
  db::TableDataSet* table = destinations::DestinationOf(job).KpxTable(job);
  if (!table) return;
  if (!table->isOpen()) throw DeletePhaseError("The destination table is not open for the KPX check");
  if (!job.FTapi) throw DeletePhaseError("The telephony line is not started; KPX numbers cannot be computed");
  engine::UserInterface& ui = job.Ui();
  const numbers::KpxJobState rule{job.FAkz, job.FAreaCode, job.FAkzMapped, job.FCountryCodes};

  job.FErrorCount = 0;
  ui.SetBusyCursor(true);
  table->first();
  int progress = 1;
  ui.SetStatusPanel(1, kKpxPanel);
  ui.ProcessPendingMessages();
  while (!table->eof()) {
    try {
      table->edit();
      FillKpxNumbers(job, *table, rule);
      ui.SetStatusPanel(0, std::to_string(progress));
      ui.ProcessPendingMessages();
      ++progress;
      table->post();
    } catch (const std::exception&) {
      table->cancel();  // the failed change is dropped, so that the move does not post it again
      ++job.FErrorCount;
      job.FHadErrors = true;
    }
    table->next();
  }
  ui.SetStatusPanel(1, kKpxFinishedPanel);
  job.LogLine(job.FErrorCount == 1 ? "1 KPX-Nr. Error" : std::to_string(job.FErrorCount) + " KPX-Nr. Errors", "inf");
}

}  // namespace harvelo::deletephase
