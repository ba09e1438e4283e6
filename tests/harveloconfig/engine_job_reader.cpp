#include "engine_job_reader.h"

namespace harvelo::test {

EngineJob::EngineJob(const std::filesystem::path& jobFile) {
  job_ = std::make_unique<engine::Job>(ui_);
  engine::StartupContext context;
  context.programPath = dir_ / "harvelo";
  context.parameters.push_back("/INI:" + jobFile.string());
  context.hasDisplay = false;
  context.errorStream = &errors_;
  context.machineRegistryFolder = dir_ / "registry";
  job_->FormCreate(context);
}

}  // namespace harvelo::test
