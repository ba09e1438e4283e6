#include "harvelo/handoff/process_command.h"

namespace harvelo::handoff {

std::string CommandLineText(const ProcessCommand& command) {
  std::string text = "\"" + command.program.string() + "\"";
  for (const auto& argument : command.arguments) text += " \"" + argument + "\"";
  return text;
}

}  // namespace harvelo::handoff
