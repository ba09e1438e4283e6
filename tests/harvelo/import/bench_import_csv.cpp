// Benchmark of scripts/bench/import_csv.sh (not a test): a CSV file of N rows imported into the dBase
// staging table with two indexes by the import button, and the same file imported by sqlite3's .import into
// a table with the same two indexes, in one run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "import_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kColumns[] = {"NAME", "VORNAME", "FIRMA", "ORT", "STRASSE", "BUERO", "MOBIL", "EMAIL"};

void WriteCsv(const fs::path& path, long rows) {
  std::ofstream out(path, std::ios::binary);
  out << "Name;Vorname;Firma;Ort;Strasse;Telefon;Mobil;E-Mail\r\n";
  for (long i = 1; i <= rows; ++i) {
    out << "M\xC3\xBCller" << (i * 7919) % rows << ";J\xC3\xB6rg" << i % 977 << ";Firma " << i % 313
        << " GmbH;K\xC3\xB6ln;Hauptstra\xC3\x9F" "e " << i % 200 << ";0221 " << 100000 + i << ";0171 "
        << 2000000 + i << ";user" << i << "@example.org\r\n";
  }
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
  const fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "harvelo-import-bench";
  fs::create_directories(work);
  const fs::path csv = work / "kontakte.csv";
  WriteCsv(csv, rows);

  std::string section = "[CSV]\naktiv=1\npfad=" + csv.string() + "\nstart_zeile=2\ncount=7\n";
  for (int i = 0; i < 8; ++i) section += std::string(kColumns[i]) + "=" + std::to_string(i + 1) + "\n";
  harvelo::test::ImportJob job(section);
  const Clock::time_point importStart = Clock::now();
  job.Import();
  const double importSeconds = Seconds(Clock::now() - importStart);
  const auto imported = harvelo::test::ReadColumn(job.staging(), "NAME").size();
  if (imported != static_cast<std::size_t>(rows)) {
    std::cerr << "imported " << imported << " of " << rows << " rows\n" << job.log();
    return 1;
  }

  const fs::path database = work / "bench.sqlite";
  fs::remove(database);
  std::string script = "create table staging (";
  for (int i = 0; i < 8; ++i) script += std::string(i ? ", " : "") + kColumns[i] + " text";
  script += ");\ncreate index name on staging (NAME);\n"
            "create index namevor on staging (upper(NAME) || substr(VORNAME, 1, 10) desc);\n"
            ".mode csv\n.separator ;\n.import --skip 1 " + csv.string() + " staging\n";
  std::ofstream(work / "import.sql") << script;
  const std::string command = "sqlite3 " + database.string() + " < " + (work / "import.sql").string();
  const Clock::time_point sqliteStart = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::cerr << "sqlite3 failed\n";
    return 1;
  }
  const double sqliteSeconds = Seconds(Clock::now() - sqliteStart);

  std::printf("rows: %ld (CSV %.1f MB)\n", rows, static_cast<double>(fs::file_size(csv)) / 1e6);
  std::printf("harvelo import into the dBase staging table (two indexes): %.3f s\n", importSeconds);
  std::printf("sqlite3 .import into a table with two indexes:            %.3f s\n", sqliteSeconds);
  std::printf("ratio harvelo / sqlite3: %.2f (goal: at most 2)\n", importSeconds / sqliteSeconds);
  fs::remove_all(work);
  return 0;
}
