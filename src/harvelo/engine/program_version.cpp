#include "program_version.h"

#ifndef HARVELO_VERSION_TEXT
#define HARVELO_VERSION_TEXT ""
#endif

namespace harvelo::engine {

std::string ProgramVersionText() { return HARVELO_VERSION_TEXT; }

}  // namespace harvelo::engine
