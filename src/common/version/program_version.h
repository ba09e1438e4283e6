#pragma once
#include <string>

namespace harvelo {

// The file version of the programs as major.minor.release.build ("1.0.0.0").
std::string ProgramVersionText();

}  // namespace harvelo
