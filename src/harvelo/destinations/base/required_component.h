#pragma once
// The live component a destination works on, which the opening must have made.
#include <stdexcept>
#include <string>

#include "harvelo/engine/open_components.h"

namespace harvelo::destinations {

// Throws "The destination <name> is not open" when the component is missing.
template <typename T>
T& Required(const engine::OwnedComponent<T>& component, const char* name) {
  if (!component) throw std::runtime_error(std::string("The destination ") + name + " is not open");
  return *component;
}

}  // namespace harvelo::destinations
