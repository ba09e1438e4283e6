#pragma once
#include <string>

namespace harvelo::engine {

// The program's version as four numbers joined by "." (major.minor.release.build), without the "b" that
// start-up appends.
std::string ProgramVersionText();

}  // namespace harvelo::engine
