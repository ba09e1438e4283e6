#include "harvelo/delete_phase/delete_phase.h"
#include "harvelo/run/job_run.h"

namespace harvelo::run {

RunHooks DefaultRunHooks() {
  RunHooks hooks;
  hooks.deletePhase = [](engine::Job& job) { deletephase::DeletePhase(job); };
  hooks.kpxCheckPass = [](engine::Job& job) { deletephase::KpxCheckPass(job); };
  return hooks;
}

}  // namespace harvelo::run
