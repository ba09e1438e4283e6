#pragma once
// A TCP port on 127.0.0.1 that no one listens on right now, for a server a test starts itself.

namespace harvelo::test {

// Throws when the system gives none.
int freeLoopbackPort();

}  // namespace harvelo::test
