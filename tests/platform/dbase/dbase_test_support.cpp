#include "dbase_test_support.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "platform/dbase/number_key.h"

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

namespace {

// The descriptors of this process that have `file` open.
std::vector<int> descriptorsOf(const std::filesystem::path& file) {
  std::vector<int> found;
  struct stat wanted {};
  if (::stat(file.c_str(), &wanted) != 0) return found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    const int fd = std::atoi(it->path().filename().c_str());
    if (::fstat(fd, &st) == 0 && st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino) found.push_back(fd);
  }
  return found;
}

// From now on a pwrite64 to `fd` does not happen: the kernel raises SIGSYS in its place, and the handler
// kills the process.
bool killAtFirstWriteTo(int fd) {
  struct sigaction action {};
  action.sa_handler = [](int) { kill(getpid(), SIGKILL); };
  if (sigaction(SIGSYS, &action, nullptr) != 0) return false;
  constexpr std::uint32_t lowHalf = offsetof(struct seccomp_data, args[0]) + (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0 : 4);
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pwrite64, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, lowHalf),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(fd), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program {};
  program.len = static_cast<unsigned short>(std::size(filter));
  program.filter = filter;
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

std::string killBeforeItsIndexWrite(const std::filesystem::path& dbf, const std::function<void(DbaseTable&)>& change) {
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      // The child's own descriptor of the index, not one it inherited from its parent.
      const std::vector<int> inherited = descriptorsOf(familyPath(dbf, "mdx"));
      DbaseTable t;
      t.open(dbf, Access::Shared);
      int mdx = -1;
      for (int fd : descriptorsOf(familyPath(dbf, "mdx")))
        if (std::find(inherited.begin(), inherited.end(), fd) == inherited.end()) mdx = fd;
      if (mdx < 0) _exit(5);
      if (!killAtFirstWriteTo(mdx)) _exit(4);
      change(t);
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return "";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 4) return "no seccomp filters here";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "the change wrote no index block";
  return "the changing child ended with status " + std::to_string(status);
}

void expectTagsMatchRecords(const std::filesystem::path& dbf, const std::vector<TagFields>& tags) {
  std::vector<std::string> names;
  for (const auto& tag : tags)
    for (const auto& field : tag.fields)
      if (std::find(names.begin(), names.end(), field.first) == names.end()) names.push_back(field.first);
  std::string list;
  for (const auto& name : names) list += (list.empty() ? "" : ",") + name;
  std::vector<std::map<std::string, std::string>> records;
  std::istringstream rows(dbfreadRows(dbf, list));
  for (std::string line; std::getline(rows, line);) {
    std::map<std::string, std::string> record;
    std::istringstream values(line + "|");
    for (const auto& name : names) std::getline(values, record[name], '|');
    records.push_back(std::move(record));
  }
  for (const auto& tag : tags) {
    SCOPED_TRACE("tag " + tag.tag);
    const bool number = tag.fields.size() == 1 && tag.fields.front().second == 0;
    const auto entries = perlTagEntries(familyPath(dbf, "mdx"), tag.tag, !number);
    std::vector<std::pair<std::string, int>> expected, found;
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::string key;
      for (const auto& [field, width] : tag.fields) {
        const std::string& value = records[i].at(field);
        key += number ? value : value + std::string(static_cast<std::size_t>(width) - std::min<std::size_t>(value.size(), static_cast<std::size_t>(width)), ' ');
      }
      while (!number && !key.empty() && key.back() == ' ') key.pop_back();
      expected.emplace_back(key, static_cast<int>(i + 1));
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto& [key, recno] = entries[i];
      found.emplace_back(number ? std::to_string(static_cast<long long>(decodeNumberKey(key.data()))) : key, recno);
      if (i == 0) continue;
      const auto& before = entries[i - 1].first;
      EXPECT_TRUE(number ? compareNumberKeys(before.data(), key.data()) <= 0 : before <= key)
          << "entry " << i << " stands after a higher key";
    }
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
  }
}

std::vector<FieldDef> phoneBookFields() {
  return {{"NAME", 'C', 20, 0},  {"VORNAME", 'C', 15, 0}, {"ORT", 'C', 20, 0}, {"PLZ", 'N', 5, 0},
          {"GEBURT", 'D', 8, 0}, {"AKTIV", 'L', 1, 0},    {"INFO", 'M', 10, 0}};
}

pid_t startAppender(const std::filesystem::path& path, Access access, int fd, std::uint32_t memoCycle,
                    std::chrono::microseconds pause) {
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
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
      }
    } catch (...) {
      _exit(2);
    }
  }
  return pid;
}

}  // namespace harvelo::dbase::test
