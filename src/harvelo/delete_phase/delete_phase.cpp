#include "harvelo/delete_phase/delete_phase.h"

#include "harvelo/delete_phase/phase_parts.h"
#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"

namespace harvelo::deletephase {

void DeletePhase(engine::Job& job) {
  engine::UserInterface& ui = job.Ui();
  ui.SetStatusPanel(1, kDeletingPanel);
  ui.SetStatusPanel(0, "0");
  ui.ProcessPendingMessages();
  ui.SetBusyCursor(true);
  destinations::DestinationOf(job).Sweep(job);
  ui.SetBusyCursor(false);
  ui.SetStatusPanel(1, kDeletingFinishedPanel);
}

}  // namespace harvelo::deletephase
