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

// Sets an environment variable for the life of the object and puts back what it was (the program copies
// inherit the environment).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name), before_(envValue(name)) {
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (before_) {
      ::setenv(name_.c_str(), before_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> before_;
};

// The example's /srv/harvelo folder below the program copy, with the tables and files the examples name, and
// the demo's folder as scripts/demo.sh makes it.
fs::path ExampleFolders(const ProgramCopy& copy) {
  const fs::path srv = copy / "srv";
  CopyFiles(sourceDir() / "examples/demo", srv / "in", "people.");
  CopyFiles(sourceDir() / "examples/dbase-phonebook", srv / "dbase", "phonebook.");
  CopyFiles(sourceDir() / "examples/postgres", srv, "");
  CopyFiles(sourceDir() / "examples/demo", copy / "demo", "people.");
  for (const fs::path& folder : {srv / "turbodb", copy / "demo"}) {
    fs::create_directories(folder);
    runSqliteScript(folder / "phonebook.tdb", readFile(sourceDir() / "docs/turbodb-phonebook.sql"));
  }
  return srv;
}

// Writes the example's text as `jobFile` with the suite's services in place of the example's: the folders of
// ExampleFolders, the PostgreSQL server and database of the test, the test directory and its reader. A job
// with an ODBC source gets a data source of the example's name on the test database in `odbcIni` (the CRM
// contacts loaded once into the test database by the caller).
void WriteJobForTheSuite(const std::string& example, const fs::path& jobFile, const ProgramCopy& copy,
                         const PgSettings& pg, const LdapTestDirectory& directory, const fs::path& odbcIni) {
  std::string text = example;
  Replace(text, "/srv/harvelo", (copy / "srv").string());
  Replace(text, "{demo folder}", (copy / "demo").string());
  std::ofstream(jobFile) << text;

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
  if (job.readBool("Defaults", "SOURCE_SQL", false)) {
    std::ofstream(odbcIni, std::ios::app)
        << "[" << job.readString("Quelle", "DataBaseName", "") << "]\nDriver=PostgreSQL Unicode\nServername=" << pg.host
        << "\nPort=" << pg.port << "\nDatabase=" << pg.database << "\nUsername=" << pg.user
        << "\nPassword=" << pg.password << "\n";
  }
}

// The example stores of the Outlook, Tobit and GroupWise sources, and the ODBC data sources of `odbcIni`.
struct ExampleEnvironment {
  explicit ExampleEnvironment(const fs::path& odbcIni)
      : odbc("ODBCINI", odbcIni.string()),
        outlook("HARVELO_OUTLOOK_STORE", (sourceDir() / "examples/stores/outlook").string()),
        tobit("HARVELO_TOBIT_STORE", (sourceDir() / "examples/stores/tobit").string()),
        groupwise("HARVELO_GROUPWISE_STORE", (sourceDir() / "examples/stores/groupwise").string()) {}
  ScopedEnv odbc, outlook, tobit, groupwise;
};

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
  LdapTestDirectory directory;
  directory.addPerson("anna", {{"displayName", {"Anna Berger"}}, {"telephoneNumber", {"+49 30 1234-1"}}});
  ExampleFolders(copy);
  const fs::path jobFile = copy / "job.ini";
  WriteJobForTheSuite(example.text, jobFile, copy, database.settings(), directory, copy / "odbc.ini");
  if (fs::exists(copy / "odbc.ini")) database.exec(readFile(sourceDir() / "examples/postgres/crm-contacts.sql"));
  std::optional<ProgramResult> finished;
  {
    ExampleEnvironment environment(copy / "odbc.ini");
    finished = copy.run({"/AUTO", "/INI:" + jobFile.string()}, std::chrono::seconds(120));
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

// The two jobs of examples/postgres share one phone book. A CRM contact whose id is also a key of the dBase
// table (1001) must not take over the dBase job's record, nor the other way round: each run, in turn, keeps
// the other job's records as they are and ends without errors.
TEST_F(ExampleJobs, PostgresExamplesSharingAPhoneBookKeepEachOthersRecords) {
  ProgramCopy copy(HARVELO_PROGRAM_PATH);
  PgTestDatabase database;
  LdapTestDirectory directory;
  ExampleFolders(copy);
  for (const char* name : {"dbase-to-postgres.ini", "odbc-to-postgres.ini"}) {
    WriteJobForTheSuite(readFile(sourceDir() / "examples/postgres" / name), copy / name, copy, database.settings(),
                        directory, copy / "odbc.ini");
  }
  database.exec(readFile(sourceDir() / "examples/postgres/crm-contacts.sql"));
  database.exec("insert into contacts (id, lastname, firstname, company) values (1001, 'Kaya', 'Deniz', 'CRM Ltd.')");
  ExampleEnvironment environment(copy / "odbc.ini");
  const std::string records =
      "select string_agg(sourcefield || ':' || name, ',' order by sourcefield, name) from telefonbuch";
  const std::string both =
      "harveloDBASE-TO-POSTGRES:M\u00fcller,harveloDBASE-TO-POSTGRES:Novak,harveloDBASE-TO-POSTGRES:O'Neil,"
      "harveloDBASE-TO-POSTGRES:Rossi,harveloDBASE-TO-POSTGRES:Schmidt,harveloDBASE-TO-POSTGRES:Wei\u00df,"
      "harveloODBC-TO-POSTGRES:Berger,harveloODBC-TO-POSTGRES:Kaya,harveloODBC-TO-POSTGRES:Okafor,"
      "harveloODBC-TO-POSTGRES:Stein";
  for (const char* name :
       {"dbase-to-postgres.ini", "odbc-to-postgres.ini", "dbase-to-postgres.ini", "odbc-to-postgres.ini"}) {
    const auto finished = copy.run({"/AUTO", "/INI:" + (copy / name).string()}, std::chrono::seconds(120));
    ASSERT_TRUE(finished.has_value()) << name << ": harvelo did not end\n" << copy.logText();
    EXPECT_EQ(finished->exitStatus, 0) << name << "\n" << finished->errorOutput << copy.logText();
  }
  EXPECT_EQ(database.scalar(records), both);
  EXPECT_EQ(database.scalar("select count(*) from telefonbuch"), "10");
}

INSTANTIATE_TEST_SUITE_P(Documentation, ExampleJobs, ::testing::ValuesIn(FindExampleJobs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace harvelo::test
