#include "private_postgres.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "free_port.h"
#include "process_table.h"
#include "program_copy.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;

// The newest installed server's programs.
std::string serverBinFolder() {
  std::string best;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql")) {
    const fs::path bin = entry.path() / "bin";
    if (fs::exists(bin / "initdb") && (best.empty() || bin.string() > best)) best = bin.string();
  }
  if (best.empty()) throw std::runtime_error("no PostgreSQL server programs below /usr/lib/postgresql");
  return best;
}

}  // namespace

PrivatePostgres::PrivatePostgres() : bin_(serverBinFolder()) {
  settings_ = {"127.0.0.1", std::to_string(freeLoopbackPort()), "postgres", "unused", "postgres"};
  if (::geteuid() == 0) {  // the temporary folder becomes the server's
    const passwd* owner = ::getpwnam("postgres");
    if (owner == nullptr) throw std::runtime_error("no user postgres to own the cluster");
    if (::chown(dir_.path().c_str(), owner->pw_uid, owner->pw_gid) != 0)
      throw std::runtime_error("cannot hand the cluster folder to postgres");
  }
  runAsOwner("'" + bin_ + "/initdb' -D '" + (dir_ / "data").string() +
             "' -U postgres -E UTF8 --locale=C.UTF-8 --auth=trust >'" + (dir_ / "initdb.log").string() + "' 2>&1");
  start();
  // The roles that harvelo grants the phone-book tables to, as on the test services' server.
  runAsOwner("'" + bin_ + "/psql' -h 127.0.0.1 -p " + settings_.port +
             " -U postgres -d postgres -q -c 'CREATE ROLE morvane LOGIN' -c 'CREATE ROLE mobile LOGIN' >>'" +
             (dir_ / "initdb.log").string() + "' 2>&1");
}

PrivatePostgres::~PrivatePostgres() {
  if (running_) {
    try {
      kill();
    } catch (...) {
    }
  }
}

void PrivatePostgres::runAsOwner(const std::string& command) const {
  const std::string full = ::geteuid() == 0 ? "runuser -u postgres -- sh -c \"" + command + "\"" : command;
  if (std::system(full.c_str()) != 0) {
    throw std::runtime_error("failed: " + command + "\n" + readFileText(dir_ / "initdb.log") +
                             readFileText(dir_ / "server.log"));
  }
}

void PrivatePostgres::start() {
  runAsOwner("'" + bin_ + "/pg_ctl' -D '" + (dir_ / "data").string() + "' -l '" + (dir_ / "server.log").string() +
             "' -w -t 60 -o '-c listen_addresses=127.0.0.1 -c port=" + settings_.port +
             " -c unix_socket_directories= -c fsync=off' start >/dev/null");
  running_ = true;
}

void PrivatePostgres::stop() {
  runAsOwner("'" + bin_ + "/pg_ctl' -D '" + (dir_ / "data").string() + "' -m fast -w -t 60 stop >/dev/null");
  running_ = false;
}

void PrivatePostgres::kill() {
  std::ifstream pidFile(dir_ / "data" / "postmaster.pid");
  pid_t postmaster = 0;
  if (!(pidFile >> postmaster) || postmaster <= 0) throw std::runtime_error("the private server wrote no pid");
  std::vector<pid_t> all = childProcesses(postmaster);
  all.push_back(postmaster);
  for (pid_t pid : all) ::kill(pid, SIGKILL);
  for (pid_t pid : all) {
    for (int i = 0; i < 500 && processRunning(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A killed postmaster that nobody has reaped yet still holds its pid, and the next start would take it for
  // a server that runs: its lock file goes with it.
  std::error_code ignored;
  std::filesystem::remove(dir_ / "data" / "postmaster.pid", ignored);
  running_ = false;
}

}  // namespace harvelo::test
