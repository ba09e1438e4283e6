#include "harvelo/opening/destination_checks.h"

#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/field_map_checks.h"
#include "harvelo/engine/job.h"
#include "harvelo/engine/job_kinds.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::opening {

std::vector<std::string> DestinationProblems(engine::Job& job, bool deleteOption) {
  std::vector<std::string> problems = engine::FieldMapProblems(job);
  if (!job.FSourceNotes && engine::HasDirectoryOrGroupwareSource(job)) return problems;
  destinations::DestinationOf(job).CheckFitsTheRun(job, deleteOption, problems);
  return problems;
}

bool RefuseDestinationWithProblems(engine::Job& job) {
  std::vector<std::string> problems;
  try {
    problems = DestinationProblems(job, job.Ui().IsChecked(engine::Control::CheckBox1));
  } catch (const std::exception& e) {
    problems.push_back(std::string("The destination cannot be checked: ") + e.what());
  }
  if (problems.empty()) return true;
  for (const std::string& problem : problems) job.ShowOrLogError(problem);
  destinations::DestinationOf(job).CloseRefused(job);
  return false;
}

bool RefuseDestinationSettings(engine::Job& job) {
  const std::string refusal = destinations::DestinationOf(job).SettingsRefusal(job);
  if (refusal.empty()) return false;
  SetStart(job, false);
  job.ShowOrLogError(refusal);
  job.Ui().DataSetsChanged();
  return true;
}

}  // namespace harvelo::opening
