#pragma once
// Waiting in a test for something another process does, without assuming how fast the machine is.
#include <chrono>
#include <functional>

namespace harvelo::test {

// Asks `condition` every 10 ms until it holds, for `limit` at the most; false when it never held.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::minutes(1));

}  // namespace harvelo::test
