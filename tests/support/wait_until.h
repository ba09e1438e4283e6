#pragma once
// Waiting for something another process does (a file it writes, a line in its log), without assuming how fast
// it runs: asked again every 10 ms up to a limit far beyond any loaded machine's delay.
#include <chrono>
#include <functional>

namespace harvelo::test {

// True as soon as `done` answers true; false when it has not by `limit`.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::minutes(2));

}  // namespace harvelo::test
