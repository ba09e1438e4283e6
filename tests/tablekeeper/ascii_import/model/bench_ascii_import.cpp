// Benchmark of scripts/bench/ascii_import.sh (not a test): a CSV file of N phone-book lines imported through
// the ASCII import wizard's model into a new dBase table (type detection, creation, filling), against
// sqlite3's .import of the same file into a table; prints both times (the best of three runs each, since the
// machine may be busy with other work) and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/dbase/dbase_table.h"
#include "tablekeeper/ascii_import/model/result_table.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Converts a steady-clock duration to fractional seconds, the unit of all printed times.
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Answers every question of the table creation with no user: mismatches are accepted and an
// existing table is replaced. That replacement is what lets the second and third runs overwrite
// the adressen.dbf of the first, and no timed run waits for input.
class NoQuestions : public harvelo::tablekeeper::ImportQuestions {
 public:
  harvelo::tablekeeper::MismatchAnswer askTypeMismatch() override { return harvelo::tablekeeper::MismatchAnswer::Ok; }
  bool confirmReplace(const fs::path&) override { return true; }
  void showProgress(int) override {}
};

void writeCsv(const fs::path& file, int rows) {
  std::ofstream out(file, std::ios::binary);
  out << "Name,Vorname,Strasse,PLZ,Ort,Telefon,Mobil,Email,Geburt,Betrag\r\n";
  static const char* names[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker"};
  static const char* towns[] = {"Köln", "Berlin", "München", "Dresden", "Stuttgart", "Düsseldorf"};
  for (int i = 0; i < rows; ++i) {
    out << names[i % 8] << i << ",Vorname" << i % 997 << ",Hauptstraße " << i % 300 + 1 << ","
        << (1000 + i % 98000) << "," << towns[i % 6] << ",0711 " << 100000 + i << ",0171" << 1000000 + i
        << ",person" << i << "@example.org," << (i % 28) + 1 << "/" << (i % 12) + 1 << "/" << 1950 + i % 50 << ","
        << (i % 1000) << "." << (i % 100) << "\r\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Default of 100000 lines; std::atoi returns 0 for an argument that is not a number.
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  // Without a second argument the same folder under the system temp directory is used on every
  // start, so files of an earlier start are overwritten.
  const fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "harvelo-ascii-import-bench";
  fs::create_directories(work);
  const fs::path csv = work / "adressen.csv";
  writeCsv(csv, rows);

  // The best times start at 1e9 so the first run always replaces them; readSeconds is only taken
  // together with a new best total, so both printed wizard figures come from the same run.
  double wizardSeconds = 1e9, readSeconds = 0, sqliteSeconds = 1e9;
  for (int run = 0; run < 3; ++run) {
    const Clock::time_point start = Clock::now();
    // A fresh model in each run means reading, cutting and type detection are timed every time.
    harvelo::tablekeeper::ImportWizardModel model;
    model.loadFile(csv);
    model.setFormat(harvelo::tablekeeper::FileFormat::Delimited);
    model.delimiters().comma = true;
    model.delimiters().firstRowNames = true;
    model.BuildTypeGrid();
    // Time up to here covers loading, cutting and the type grid, before any table exists.
    const double read = Seconds(Clock::now() - start);
    NoQuestions questions;
    if (!harvelo::tablekeeper::CreateResultTable(model, questions, work / "adressen.dbf")) return 1;
    const double total = Seconds(Clock::now() - start);
    if (total < wizardSeconds) {
      wizardSeconds = total;
      readSeconds = read;
    }
    // The record count is checked outside the timed span; it must equal `rows` because the header
    // line gives the field names and is not imported.
    harvelo::dbase::DbaseTable check;
    check.open(work / "adressen.dbf", harvelo::dbase::Access::ReadOnly);
    if (check.recordCount() != static_cast<std::uint32_t>(rows)) {
      std::cerr << "imported " << check.recordCount() << " of " << rows << " lines\n";
      return 1;
    }
  }

  const fs::path database = work / "bench.sqlite";
  // The table is created with explicit column types, and `--skip 1` drops the header line so
  // sqlite3 also imports exactly `rows` lines.
  std::ofstream(work / "import.sql")
      << "CREATE TABLE adressen(Name TEXT, Vorname TEXT, Strasse TEXT, PLZ REAL, Ort TEXT, Telefon TEXT, Mobil REAL,"
         " Email TEXT, Geburt TEXT, Betrag REAL);\n.mode csv\n.import --skip 1 "
      << csv.string() << " adressen\n";
  const std::string command = "sqlite3 " + database.string() + " < " + (work / "import.sql").string();
  for (int run = 0; run < 3; ++run) {
    // Deleting the database first lets CREATE TABLE start on an empty file in every run.
    fs::remove(database);
    const Clock::time_point sqliteStart = Clock::now();
    // std::system gives a nonzero result when the shell cannot run sqlite3 or the script fails.
    if (std::system(command.c_str()) != 0) {
      std::cerr << "sqlite3 failed\n";
      return 1;
    }
    // This time includes starting the shell and the sqlite3 process.
    sqliteSeconds = std::min(sqliteSeconds, Seconds(Clock::now() - sqliteStart));
  }

  std::printf("%d lines through the ASCII import wizard into a new dBase table: %.3f s (reading and cutting %.3f s)\n",
              rows, wizardSeconds, readSeconds);
  std::printf("sqlite3 .import of the same file into a table:                 %.3f s\n", sqliteSeconds);
  // A ratio above 1 means the wizard was slower than sqlite3.
  std::printf("ratio wizard / sqlite3: %.2f (goal: at most 2)\n", wizardSeconds / sqliteSeconds);
  return 0;
}
