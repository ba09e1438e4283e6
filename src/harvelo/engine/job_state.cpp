#include "harvelo/engine/job_state.h"

#include "common/ini/ini_file.h"
#include "common/registry/registry_store.h"
#include "harvelo/numbers/tapi_line.h"
#include "platform/telephony/telephony.h"

namespace harvelo::engine {

JobState::JobState() = default;
JobState::~JobState() = default;
JobState::JobState(JobState&&) noexcept = default;
JobState& JobState::operator=(JobState&&) noexcept = default;

}  // namespace harvelo::engine
