#include "common/version/program_version.h"

namespace harvelo {

std::string ProgramVersionText() { return HARVELO_VERSION_TEXT; }

}  // namespace harvelo
