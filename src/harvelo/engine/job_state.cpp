#include "job_state.h"

#include "common/ini/ini_file.h"

namespace harvelo::engine {

JobState::JobState() = default;
JobState::~JobState() = default;
JobState::JobState(JobState&&) noexcept = default;
JobState& JobState::operator=(JobState&&) noexcept = default;

}  // namespace harvelo::engine
