#pragma once
// Helpers of the dBase engine tests: independent readers (Debian's python3-dbfread and the perl XBase
// module) run as child processes, and a small phone-book table.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbase/dbase_table.h"
#include "platform/dbase/table_files.h"
#include "platform/dbase/table_operations.h"

namespace harvelo::dbase::test {

// Runs a program with arguments; returns its standard output. Fails the test on a non-zero exit.
std::string runProgram(const std::vector<std::string>& argv);

// Output of a python3 script (system python with dbfread) given the table path as argv[1].
std::string runPython(const std::string& script, const std::filesystem::path& table);
// Output of a perl script given the file path as $ARGV[0].
std::string runPerl(const std::string& script, const std::filesystem::path& file);

// Every row of a table as dbfread sees it: one line per record, values joined by '|'.
std::string dbfreadRows(const std::filesystem::path& table, const std::string& fields);
// Keys and record numbers of one .mdx tag in the order perl XBase walks them; trailing white space is cut
// from each key unless `trimKeys` is false (number and date keys are binary).
std::vector<std::pair<std::string, int>> perlTagEntries(const std::filesystem::path& mdx, const std::string& tag,
                                                         bool trimKeys = true);

// Writes a table and its production index with the independent writer (foreign_writer.py, which writes
// them as dBase IV and the Borland Database Engine do; `layout` "mixed" or "phonebook"). Returns the
// records: record number, then the field values in field order.
std::vector<std::vector<std::string>> writeForeignTable(const std::filesystem::path& dbf, int seed, int count,
                                                        const std::string& layout = "mixed");

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Forks a child that opens the table (fields NAME, NR and the memo INFO) with `access` and appends records
// for ever, `pause` after each, NR counting from 1 and INFO `NR % memoCycle` characters long, and writes
// each posted record number to `fd`. The child ends with status 2 when the table fails and 3 when the pipe
// does.
pid_t startAppender(const std::filesystem::path& path, Access access, int fd, std::uint32_t memoCycle,
                    std::chrono::microseconds pause = {});

// Forks a child that opens the table shared and makes `change` (which posts), and waits for its end. The
// child is killed (SIGKILL) at its first write to the production index: the change has written its record,
// and none of its index blocks. "" when it ended so; otherwise what happened instead ("no seccomp filters
// here" when the kernel does not let the child set up the kill).
std::string killBeforeItsIndexWrite(const std::filesystem::path& dbf, const std::function<void(DbaseTable&)>& change);

// A tag and the fields its key joins: character fields with their widths, or one number field (width 0).
struct TagFields {
  std::string tag;
  std::vector<std::pair<std::string, int>> fields;
};
// Every tag, walked by perl XBase::Index, against the records as dbfread reads them (a table without deleted
// records): each tag holds each record once, under the key its fields make, in key order.
void expectTagsMatchRecords(const std::filesystem::path& dbf, const std::vector<TagFields>& tags);

// NAME C20, VORNAME C15, ORT C20, PLZ N5, GEBURT D, AKTIV L, INFO M.
std::vector<FieldDef> phoneBookFields();

}  // namespace harvelo::dbase::test
