#include "harvelo/engine/open_components.h"

namespace harvelo::engine {

OpenComponents::OpenComponents() = default;
OpenComponents::~OpenComponents() = default;
OpenComponents::OpenComponents(OpenComponents&&) noexcept = default;
OpenComponents& OpenComponents::operator=(OpenComponents&&) noexcept = default;

}  // namespace harvelo::engine
