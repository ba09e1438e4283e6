#include "dbase_test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace harvelo::dbase::test {

std::string runProgram(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  std::string output;
  std::array<char, 4096> buffer{};
  ssize_t n;
  while ((n = read(out[0], buffer.data(), buffer.size())) > 0) output.append(buffer.data(), static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argv[0] << " failed; output:\n" << output;
  return output;
}

std::string runPython(const std::string& script, const std::filesystem::path& table) {
  return runProgram({"/usr/bin/python3", "-c", script, table.string()});
}

std::string runPerl(const std::string& script, const std::filesystem::path& file) {
  return runProgram({"/usr/bin/perl", "-e", script, file.string()});
}

std::string dbfreadRows(const std::filesystem::path& table, const std::string& fields) {
  std::string script =
      "import sys\n"
      "from dbfread import DBF\n"
      "t = DBF(sys.argv[1], char_decode_errors='strict')\n"
      "names = '" + fields + "'.split(',')\n"
      "def show(v):\n"
      "    if isinstance(v, bytes): v = v.decode('latin-1')\n"
      "    if v is None: return ''\n"
      "    if isinstance(v, bool): return 'T' if v else 'F'\n"
      "    if isinstance(v, float) and v == int(v): return str(int(v))\n"
      "    return str(v).rstrip('\\x00')\n"
      "for r in t:\n"
      "    sys.stdout.buffer.write(('|'.join(show(r[n]) for n in names) + '\\n').encode('utf-8'))\n";
  return runPython(script, table);
}

std::vector<std::pair<std::string, int>> perlTagEntries(const std::filesystem::path& mdx, const std::string& tag,
                                                         bool trimKeys) {
  std::string script =
      "use XBase::Index; my $i = XBase::Index->new($ARGV[0], 'tag' => '" + tag +
      "') or die XBase::Index->errstr; $i->prepare_select;"
      " while (my ($k, $v) = $i->fetch) { " + std::string(trimKeys ? "$k =~ s/\\s+$//; " : "") +
      "print unpack('H*', $k), \"\\t$v\\n\"; }";
  std::string out = runPerl(script, mdx);
  std::vector<std::pair<std::string, int>> entries;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    auto tab = line.find('\t');
    std::string hex = line.substr(0, tab), key;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) key += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    entries.emplace_back(key, std::stoi(line.substr(tab + 1)));
  }
  return entries;
}

std::vector<std::vector<std::string>> writeForeignTable(const std::filesystem::path& dbf, int seed, int count,
                                                        const std::string& layout) {
  std::string out = runProgram({"/usr/bin/python3", DBASE_FOREIGN_WRITER, dbf.string(), std::to_string(seed),
                                std::to_string(count), layout});
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string part; std::getline(parts, part, '|');) fields.push_back(part);
    if (line.back() == '|') fields.emplace_back();
    rows.push_back(std::move(fields));
  }
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(count));
  return rows;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<FieldDef> phoneBookFields() {
  return {{"NAME", 'C', 20, 0},  {"VORNAME", 'C', 15, 0}, {"ORT", 'C', 20, 0}, {"PLZ", 'N', 5, 0},
          {"GEBURT", 'D', 8, 0}, {"AKTIV", 'L', 1, 0},    {"INFO", 'M', 10, 0}};
}

pid_t startAppender(const std::filesystem::path& path, Access access, int fd, std::uint32_t memoCycle) {
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      DbaseTable t;
      t.open(path, access);
      for (std::uint32_t i = 1;; ++i) {
        t.append();
        t.setText("NAME", "N" + std::to_string(i * 7919 % 100000));
        t.setText("NR", std::to_string(i));
        t.setText("INFO", std::string(i % memoCycle, 'm'));
        t.post();
        if (write(fd, &i, sizeof i) != sizeof i) _exit(3);
      }
    } catch (...) {
      _exit(2);
    }
  }
  return pid;
}

}  // namespace harvelo::dbase::test
