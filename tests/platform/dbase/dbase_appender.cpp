// Another program that writes a dBase table beside the one under test (appending_beside_another.sh):
//   harvelo_dbase_appender TABLE PAUSE_MS FIELD PREFIX
// opens TABLE shared and appends a record every PAUSE_MS milliseconds, FIELD holding PREFIX and a running
// number, until SIGTERM: it then ends its change, closes the table and ends with status 0. On an engine error
// it prints the error and the records it appended, and ends with status 2.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/dbase/dbase_error.h"
#include "platform/dbase/dbase_table.h"

namespace {
volatile sig_atomic_t stopped = 0;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s TABLE PAUSE_MS FIELD PREFIX\n", argv[0]);
    return 2;
  }
  const std::chrono::milliseconds pause(std::atoi(argv[2]));
  struct sigaction action {};
  action.sa_handler = [](int) { stopped = 1; };
  sigaction(SIGTERM, &action, nullptr);
  long appended = 0;
  try {
    harvelo::dbase::DbaseTable t;
    t.open(argv[1], harvelo::dbase::Access::Shared);
    while (stopped == 0) {
      t.append();
      t.setText(argv[3], argv[4] + std::to_string(++appended));
      t.post();
      std::this_thread::sleep_for(pause);
    }
    t.close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s (after %ld records)\n", e.what(), appended - 1);
    return 2;
  }
  return 0;
}
