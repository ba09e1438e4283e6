// Every example job of the documentation (the job blocks of README.md and docs/, the job files below
// examples/) run by harvelo unattended as printed, with the suite's services in place of the example's: the
// PostgreSQL server and a database of the test, the test directory and its reader, the example stores, an
// ODBC data source of the example's name on the test database, and the example's /srv/harvelo folder in a
// folder of the test holding the tables the examples name. No line of standard error or of the log may
// refuse a key the example sets; the job files below examples/ must also run without errors.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/ini/ini_file.h"
#include "common/text/ascii_case.h"
#include "ldap_test_directory.h"
#include "pg_test_database.h"
#include "program_copy.h"
#include "sqlite_test_file.h"
#include "test_env.h"
#include "test_files.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;

struct ExampleJob {
  std::string name;  // the test's name: file and line
  std::string where;  // for the messages
  std::string text;
  bool mustRun = false;  // a job file of examples/: opens and runs without errors
};

void PrintTo(const ExampleJob& job, std::ostream* os) { *os << job.where; }

// Sections of a job file: a code block with one of them (and nothing but INI lines) is a job block.
const std::vector<std::string> kJobSections = {
    "defaults",        "quelle",       "ziel",  "quellenotes", "quelleldap", "outlookshared", "tobit", "groupwise",
    "wendrixtemplate", "wendrixnames", "excel", "csv",         "lds"};

const std::regex kSectionLine(R"(\[([A-Za-z]+)\])");
const std::regex kKeyLine(R"(([A-Za-z_][A-Za-z0-9_]*)=.*)");

bool IsJobBlock(const std::vector<std::string>& lines) {
  bool jobSection = false;
  for (const std::string& line : lines) {
    std::smatch m;
    if (std::regex_match(line, m, kSectionLine)) {
      jobSection = jobSection || std::find(kJobSections.begin(), kJobSections.end(), text::asciiLower(m[1].str())) !=
                                     kJobSections.end();
    } else if (!line.empty() && line[0] != ';' && !std::regex_match(line, kKeyLine)) {
      return false;
    }
  }
  return jobSection;
}

std::string TestName(const fs::path& relative, int line) {
  std::string name = relative.string() + "_" + std::to_string(line);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// The indented and fenced code blocks of a Markdown file that are job blocks.
void AddMarkdownBlocks(const fs::path& file, std::vector<ExampleJob>& jobs) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const fs::path relative = fs::relative(file, sourceDir());
  for (std::size_t i = 0; i < lines.size();) {
    std::vector<std::string> block;
    const std::size_t first = i;
    if (lines[i].rfind("```", 0) == 0) {
      for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) block.push_back(lines[i]);
      ++i;
    } else if (lines[i].rfind("    ", 0) == 0 && (i == 0 || lines[i - 1].empty())) {
      for (; i < lines.size() && lines[i].rfind("    ", 0) == 0; ++i) block.push_back(lines[i].substr(4));
    } else {
      ++i;
      continue;
    }
    if (!IsJobBlock(block)) continue;
    std::string text;
    for (const std::string& line : block) text += line + "\n";
    jobs.push_back(
        {TestName(relative, static_cast<int>(first + 1)), relative.string() + ":" + std::to_string(first + 1), text});
  }
}

std::vector<ExampleJob> FindExampleJobs() {
  std::vector<ExampleJob> jobs;
  std::vector<fs::path> markdown = {sourceDir() / "README.md"};
  for (const auto& entry : fs::directory_iterator(sourceDir() / "docs")) {
    if (entry.path().extension() == ".md") markdown.push_back(entry.path());
  }
  for (const auto& entry : fs::recursive_directory_iterator(sourceDir() / "examples")) {
    if (entry.path().extension() != ".ini") continue;
    const fs::path relative = fs::relative(entry.path(), sourceDir());
    jobs.push_back({TestName(relative, 1), relative.string(), readFile(entry.path()), true});
  }
  std::sort(markdown.begin(), markdown.end());
  for (const fs::path& file : markdown) AddMarkdownBlocks(file, jobs);
  return jobs;
}

// The keys the example sets, by lower-case section name.
std::map<std::string, std::vector<std::string>> KeysOf(const std::string& text) {
  std::map<std::string, std::vector<std::string>> keys;
  std::string section;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, kSectionLine)) section = text::asciiLower(m[1].str());
    if (std::regex_match(line, m, kKeyLine)) keys[section].push_back(text::asciiLower(m[1].str()));
  }
  return keys;
}

// Lines of the program's output that refuse one of the keys, or say that a value is no number.
std::vector<std::string> RefusalsOf(const std::string& output,
                                    const std::map<std::string, std::vector<std::string>>& keys) {
  std::vector<std::string> refusals;
  const std::regex named(R"(\[([A-Za-z]+)\] ([A-Za-z_][A-Za-z0-9_]*)\b)");
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    bool refused = line.find("is not a whole number") != std::string::npos;
    for (std::sregex_iterator it(line.begin(), line.end(), named), end; it != end && !refused; ++it) {
      const auto found = keys.find(text::asciiLower((*it)[1].str()));
      if (found == keys.end()) continue;
      refused = std::find(found->second.begin(), found->second.end(), text::asciiLower((*it)[2].str())) !=
                found->second.end();
    }
    if (refused) refusals.push_back(line);
  }
  return refusals;
}

void CopyFiles(const fs::path& from, const fs::path& to, const std::string& prefix) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      fs::copy_file(entry.path(), to / entry.path().filename());
  }
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

class ExampleJobs : public ::testing::TestWithParam<ExampleJob> {
 protected:
  void SetUp() override {
    HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
    HARVELO_REQUIRE_ENV("HARVELO_TEST_LDAP_URI");
    HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_PG_DSN");
  }
};

TEST_P(ExampleJobs, RunAsPrintedWithoutARefusedKey) {
  const ExampleJob& example = GetParam();
  ProgramCopy copy(HARVELO_PROGRAM_PATH);
  PgTestDatabase database;
  const PgSettings& pg = database.settings();
  LdapTestDirectory directory;
  directory.addPerson("anna", {{"displayName", {"Anna Berger"}}, {"telephoneNumber", {"+49 30 1234-1"}}});

  // The example's folders: /srv/harvelo with the tables and files the examples name, the demo's folder.
  const fs::path srv = copy / "srv";
  CopyFiles(sourceDir() / "examples/demo", srv / "in", "people.");
  CopyFiles(sourceDir() / "examples/dbase-phonebook", srv / "dbase", "phonebook.");
  CopyFiles(sourceDir() / "examples/postgres", srv, "");
  CopyFiles(sourceDir() / "examples/demo", copy / "demo", "people.");
  for (const fs::path& folder : {srv / "turbodb", copy / "demo"}) {  // the demo's as scripts/demo.sh makes it
    fs::create_directories(folder);
    runSqliteScript(folder / "phonebook.tdb", readFile(sourceDir() / "docs/turbodb-phonebook.sql"));
  }
  std::string text = example.text;
  Replace(text, "/srv/harvelo", srv.string());
  Replace(text, "{demo folder}", (copy / "demo").string());
  const fs::path jobFile = copy / "job.ini";
  std::ofstream(jobFile) << text;

  // The servers of the suite in place of the example's.
  IniFile job(jobFile);
  const bool postgres = !job.readBool("Defaults", "DESTINATION_TurboDB", false) &&
                        !job.readBool("Defaults", "DESTINATION_SQL", false) &&
                        !job.readBool("Defaults", "DESTINATION_dbase", false);
  if (postgres) {
    job.writeString("Defaults", "DESTINATION_postgres_host", pg.host);
    job.writeString("Defaults", "DESTINATION_postgres_port", pg.port);
    job.writeString("Defaults", "DESTINATION_DBUSER", pg.user);
    job.writeString("Defaults", "DESTINATION_DBPW", pg.password);
    job.writeString("Ziel", "DataBaseName", pg.database);
    if (job.sectionExists("WendrixTemplate")) job.writeString("WendrixTemplate", "dest_DatabaseName", pg.database);
  }
  if (job.sectionExists("QuelleLdap")) {
    job.writeString("QuelleLdap", "Suchbasis", directory.adsPath());
    job.writeString("QuelleLdap", "User", LdapTestDirectory::readerDn());
    job.writeString("QuelleLdap", "Passwort", LdapTestDirectory::readerPassword());
  }
  // An ODBC data source of the example's name on the test database, with the table its query reads.
  const std::string dataSource = job.readString("Quelle", "DataBaseName", "");
  if (job.readBool("Defaults", "SOURCE_SQL", false)) {
    std::ofstream(copy / "odbc.ini") << "[" << dataSource << "]\nDriver=PostgreSQL Unicode\nServername=" << pg.host
                                     << "\nPort=" << pg.port << "\nDatabase=" << pg.database << "\nUsername=" << pg.user
                                     << "\nPassword=" << pg.password << "\n";
    database.exec(readFile(sourceDir() / "examples/postgres/crm-contacts.sql"));
  }
  const std::optional<std::string> odbcIni = envValue("ODBCINI");
  ::setenv("ODBCINI", (copy / "odbc.ini").c_str(), 1);
  for (const auto& [variable, store] :
       {std::pair{"HARVELO_OUTLOOK_STORE", "outlook"}, std::pair{"HARVELO_TOBIT_STORE", "tobit"},
        std::pair{"HARVELO_GROUPWISE_STORE", "groupwise"}}) {
    ::setenv(variable, (sourceDir() / "examples/stores" / store).c_str(), 1);
  }
  const auto finished = copy.run({"/AUTO", "/INI:" + jobFile.string()}, std::chrono::seconds(120));
  if (odbcIni) {
    ::setenv("ODBCINI", odbcIni->c_str(), 1);
  } else {
    ::unsetenv("ODBCINI");
  }
  ASSERT_TRUE(finished.has_value()) << example.where << ": harvelo did not end\n" << copy.logText();

  const std::string output = finished->errorOutput + copy.logText();
  const std::vector<std::string> refusals = RefusalsOf(output, KeysOf(example.text));
  std::string refused;
  for (const std::string& line : refusals) refused += line + "\n";
  EXPECT_EQ(refused, "") << example.where << " as printed:\n" << example.text;
  if (example.mustRun) {
    EXPECT_EQ(finished->exitStatus, 0) << example.where << "\n" << output;
  }
}

INSTANTIATE_TEST_SUITE_P(Documentation, ExampleJobs, ::testing::ValuesIn(FindExampleJobs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace harvelo::test
