#include "harvelo/run/destination_view.h"
#include "harvelo/delete_phase/delete_phase.h"
#include "harvelo/run/job_run.h"

namespace harvelo::run {

RunHooks DefaultRunHooks() {
  RunHooks hooks;
  hooks.deletePhase = [](engine::Job& job) { deletephase::DeletePhase(job, RefreshDestinationView); };
  hooks.kpxCheckPass = [](engine::Job& job) { deletephase::KpxCheckPass(job); };
  return hooks;
}

}  // namespace harvelo::run
