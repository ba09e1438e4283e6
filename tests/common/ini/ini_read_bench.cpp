// scripts/bench/ini_reads.sh: speed of job-file reads (every read goes to the file) and of log lines (each
// reads [Defaults] log).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/ini/ini_file.h"
#include "common/ini/job_file_catalogue.h"
#include "common/ini/job_file_keys.h"
#include "harvelo/log/program_log.h"

namespace {

using namespace harvelo;
using BenchClock = std::chrono::steady_clock;

// A job file with every key of the catalogue at the editor's default.
void writeFullJobFile(const std::filesystem::path& path) {
  IniFile ini(path);
  ini.beginBatch();
  for (const auto& key : jobfile::jobFileKeys()) {
    ini.writeString(key.section, key.key, key.editorDefault.value_or(key.programDefault.value_or("")));
  }
  ini.commitBatch();
}

template <typename Body>
double microsecondsPer(int count, Body body) {
  const auto start = BenchClock::now();
  for (int i = 0; i < count; ++i) body(i);
  const std::chrono::duration<double, std::micro> elapsed = BenchClock::now() - start;
  return elapsed.count() / count;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path() / "harvelo-ini-bench";
  const int records = argc > 2 ? std::stoi(argv[2]) : 100000;
  std::filesystem::create_directories(folder);
  const auto path = folder / "job.ini";
  std::filesystem::remove(path);
  writeFullJobFile(path);
  std::printf("job file: %ju bytes, %zu keys\n", static_cast<std::uintmax_t>(std::filesystem::file_size(path)),
              jobfile::jobFileKeys().size());

  const IniFile ini(path);
  namespace k = jobfile::keys;
  std::size_t sink = 0;
  // The reads a record of an ODBC run makes of the job file: destination table, key field, index.
  const double perRecord = microsecondsPer(records, [&](int) {
    sink += jobfile::read(ini, k::Ziel::TableName).size();
    sink += jobfile::read(ini, k::Ziel::Schluessel).size();
    sink += jobfile::read(ini, k::Ziel::indexName).size();
  });
  std::printf("unchanged file: %.2f us per record of 3 reads (%d records)\n", perRecord, records);

  const int edits = records / 20;
  IniFile editor(path);
  const double perEditedRead = microsecondsPer(edits, [&](int i) {
    editor.writeInteger("Excel", "CONTINUE", i % 2 == 0 ? 1 : 2);  // same size, new content
    sink += jobfile::read(ini, k::Excel::CONTINUE);
  });
  std::printf("file changed before every read: %.2f us per write + read (%d)\n", perEditedRead, edits);

  log::ProgramLog programLog(&ini);
  programLog.setMemoSink([&](const std::string& line) { sink += line.size(); });
  programLog.start(folder, "harvelo-bench");
  const double perLine = microsecondsPer(records, [&](int i) {
    programLog.LogLine("record " + std::to_string(i) + " processed", log::kInf);
  });
  std::printf("log line (reads [Defaults] log, appends to %s): %.2f us per line (%d lines)\n",
              programLog.filePath().c_str(), perLine, records);
  std::filesystem::remove(programLog.filePath());
  return sink == 0 ? 1 : 0;
}
