#include "common/registry/registry_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>

#include "common/files/atomic_file.h"
#include "common/files/file_error.h"
#include "common/files/unique_fd.h"
#include "common/registry/reg_document.h"
#include "common/registry/key_path.h"

namespace harvelo {
namespace {

using registry::KeyPath;
using registry::RegDocument;
using registry::RegValue;
using registry::ValueKind;

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string systemError(int err) { return std::strerror(err); }

// Identity of the file as last read; a change of any part means another process replaced it.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const FileStamp& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

FileStamp stampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = st.st_mtim;
  stamp.changed = st.st_ctim;
  return stamp;
}

// Holds an exclusive lock on the registry file's lock file while a change is made.
class WriterLock {
 public:
  explicit WriterLock(const std::filesystem::path& lockFile) {
    fd_ = UniqueFd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!fd_.valid()) {
      throw RegistryError("cannot lock registry file: cannot open " + lockFile.string() + ": " + systemError(errno));
    }
    while (::flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) {
        throw RegistryError("cannot lock registry file: " + lockFile.string() + ": " + systemError(errno));
      }
    }
  }
  ~WriterLock() { ::flock(fd_.get(), LOCK_UN); }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

 private:
  UniqueFd fd_;
};

void checkName(std::string_view text, std::string_view what) {
  if (text.find_first_of("\r\n") != std::string_view::npos) {
    throw RegistryError(std::string(what) + " must not contain a line break");
  }
}

}  // namespace

struct RegistryStore::State {
  RegistryRoot root;
  std::filesystem::path folder;
  std::filesystem::path file;
  std::mutex mutex;
  RegDocument document;
  FileStamp stamp;
  bool loaded = false;
  timespec loadedAt{};

  State(RegistryRoot r, std::filesystem::path f)
      : root(r), folder(std::move(f)), file(folder / RegistryStore::fileName(r)) {}

  std::filesystem::path lockFile() const { return folder / ("." + RegistryStore::fileName(root) + ".lock"); }

  // A file changed within the timestamp resolution of its last read may have changed again unseen.
  bool recentlyModified() const {
    constexpr long long kMarginNs = 2'000'000'000LL;
    auto ns = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; };
    return ns(stamp.modified) + kMarginNs >= ns(loadedAt);
  }

  void load(bool force) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
      if (errno != ENOENT && errno != ENOTDIR) throw RegistryError("cannot read registry file " + file.string() + ": " + systemError(errno));
      document = RegDocument{};
      stamp = FileStamp{};
      loaded = true;
      return;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
      throw RegistryError("cannot read registry file " + file.string() + ": " + systemError(errno));
    }
    if (!S_ISREG(st.st_mode)) throw RegistryError("registry file " + file.string() + " is not a regular file");
    FileStamp current = stampOf(st);
    if (!force && loaded && current == stamp && !recentlyModified()) return;

    std::string bytes;
    char buffer[65536];
    while (true) {
      ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw RegistryError("cannot read registry file " + file.string() + ": " + systemError(errno));
      }
      if (n == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    document = registry::parseRegText(bytes, root);
    stamp = current;
    ::clock_gettime(CLOCK_REALTIME, &loadedAt);
    loaded = true;
  }

  const RegDocument& read() {
    load(false);
    return document;
  }

  // Applies `change` to the current file content under the writer lock and stores the result when
  // `change` reports a change.
  void modify(const std::function<bool(RegDocument&)>& change) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw RegistryError("cannot create registry folder " + folder.string() + ": " + ec.message());
    WriterLock lock(lockFile());
    loaded = false;  // whatever happens below, the next read looks at the file again
    load(true);
    if (!change(document)) return;
    std::string text = registry::formatRegText(document, root);
    const mode_t newFileMode = root == RegistryRoot::CurrentUser ? 0600 : 0644;
    try {
      writeFileAtomically(file, text, newFileMode);
    } catch (const FileError& e) {
      loaded = false;
      throw RegistryError(std::string("cannot write registry: ") + e.what());
    }
    loaded = false;
  }
};

RegistryStore::RegistryStore(RegistryRoot root) : RegistryStore(root, defaultFolder(root)) {}

RegistryStore::RegistryStore(RegistryRoot root, std::filesystem::path folder)
    : state_(std::make_unique<State>(root, std::move(folder))) {}

RegistryStore::~RegistryStore() = default;
RegistryStore::RegistryStore(RegistryStore&&) noexcept = default;
RegistryStore& RegistryStore::operator=(RegistryStore&&) noexcept = default;

std::filesystem::path RegistryStore::defaultFolder(RegistryRoot root) {
  if (root != RegistryRoot::CurrentUser) {
    if (auto dir = environment("HARVELO_REGISTRY_MACHINE_DIR")) return *dir;
    return "/etc/xdg/harvelo";
  }
  if (auto dir = environment("HARVELO_REGISTRY_USER_DIR")) return *dir;
  if (auto config = environment("XDG_CONFIG_HOME"); config && config->front() == '/') {
    return std::filesystem::path(*config) / "harvelo";
  }
  std::optional<std::string> home = environment("HOME");
  if (!home) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir) {
      home = pw->pw_dir;
    }
  }
  if (!home) {
    throw RegistryError("cannot find the user's registry folder: HOME and XDG_CONFIG_HOME are not set");
  }
  return std::filesystem::path(*home) / ".config" / "harvelo";
}

std::string RegistryStore::fileName(RegistryRoot root) { return std::string(registryRootName(root)) + ".reg"; }

RegistryRoot RegistryStore::root() const { return state_->root; }

const std::filesystem::path& RegistryStore::filePath() const { return state_->file; }

bool RegistryStore::keyExists(std::string_view keyPath) const {
  std::lock_guard guard(state_->mutex);
  return state_->read().keyExists(registry::splitKeyPath(keyPath));
}

std::vector<std::string> RegistryStore::subKeyNames(std::string_view keyPath) const {
  std::lock_guard guard(state_->mutex);
  return state_->read().subKeyNames(registry::splitKeyPath(keyPath));
}

std::vector<std::string> RegistryStore::valueNames(std::string_view keyPath) const {
  std::lock_guard guard(state_->mutex);
  const RegDocument& doc = state_->read();
  std::vector<std::string> names;
  if (auto index = doc.findKey(registry::splitKeyPath(keyPath))) {
    for (const auto& value : doc.keys[*index].values) names.push_back(value.name);
  }
  return names;
}

namespace {

const RegValue* findValue(const RegDocument& doc, std::string_view keyPath, std::string_view name) {
  auto index = doc.findKey(registry::splitKeyPath(keyPath));
  return index ? doc.keys[*index].findValue(name) : nullptr;
}

}  // namespace

bool RegistryStore::valueExists(std::string_view keyPath, std::string_view name) const {
  std::lock_guard guard(state_->mutex);
  return findValue(state_->read(), keyPath, name) != nullptr;
}

std::optional<std::string> RegistryStore::readString(std::string_view keyPath, std::string_view name) const {
  std::lock_guard guard(state_->mutex);
  const RegValue* value = findValue(state_->read(), keyPath, name);
  if (value == nullptr) return std::nullopt;
  if (value->kind == ValueKind::String) return value->text;
  if (value->kind == ValueKind::Other) return registry::expandableStringText(value->raw);
  return std::nullopt;
}

std::optional<std::uint32_t> RegistryStore::readDword(std::string_view keyPath, std::string_view name) const {
  std::lock_guard guard(state_->mutex);
  const RegValue* value = findValue(state_->read(), keyPath, name);
  if (value == nullptr || value->kind != ValueKind::Dword) return std::nullopt;
  return value->dword;
}

std::vector<RegistryProblem> RegistryStore::problems() const {
  std::lock_guard guard(state_->mutex);
  std::vector<RegistryProblem> result;
  for (const auto& p : state_->read().problems) result.push_back({p.line, p.message});
  return result;
}

void RegistryStore::createKey(std::string_view keyPath) {
  checkName(keyPath, "a registry key path");
  KeyPath path = registry::splitKeyPath(keyPath);
  if (path.empty()) return;
  std::lock_guard guard(state_->mutex);
  state_->modify([&](RegDocument& doc) {
    if (doc.findKey(path)) return false;
    doc.ensureKey(path);
    return true;
  });
}

namespace {

void storeValue(RegDocument& doc, const KeyPath& path, std::string_view name, RegValue value) {
  auto& key = doc.keys[doc.ensureKey(path)];
  value.name = std::string(name);
  if (RegValue* existing = key.findValue(name)) {
    value.name = existing->name;  // keep the letter case first written
    value.leadingLines = std::move(existing->leadingLines);
    *existing = std::move(value);
  } else {
    key.values.push_back(std::move(value));
  }
}

}  // namespace

namespace {

bool sameData(const RegValue& a, const RegValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ValueKind::String:
      return a.text == b.text;
    case ValueKind::Dword:
      return a.dword == b.dword;
    case ValueKind::Other:
      return a.raw == b.raw;
  }
  return false;
}

}  // namespace

void RegistryStore::writeValue(std::string_view keyPath, std::string_view name, const RegValue& value) {
  checkName(keyPath, "a registry key path");
  checkName(name, "a registry value name");
  KeyPath path = registry::splitKeyPath(keyPath);
  std::lock_guard guard(state_->mutex);
  state_->modify([&](RegDocument& doc) {
    if (auto index = doc.findKey(path)) {
      const RegValue* old = doc.keys[*index].findValue(name);
      if (old != nullptr && sameData(*old, value)) return false;
    }
    storeValue(doc, path, name, value);
    return true;
  });
}

void RegistryStore::writeString(std::string_view keyPath, std::string_view name, std::string_view text) {
  RegValue value;
  value.kind = ValueKind::String;
  value.text = std::string(text);
  writeValue(keyPath, name, value);
}

void RegistryStore::writeDword(std::string_view keyPath, std::string_view name, std::uint32_t number) {
  RegValue value;
  value.kind = ValueKind::Dword;
  value.dword = number;
  writeValue(keyPath, name, value);
}

void RegistryStore::deleteValue(std::string_view keyPath, std::string_view name) {
  KeyPath path = registry::splitKeyPath(keyPath);
  std::lock_guard guard(state_->mutex);
  state_->modify([&](RegDocument& doc) {
    auto index = doc.findKey(path);
    if (!index) return false;
    auto& values = doc.keys[*index].values;
    return std::erase_if(values, [&](const RegValue& v) { return registry::sameName(v.name, name); }) > 0;
  });
}

void RegistryStore::deleteKey(std::string_view keyPath) {
  KeyPath path = registry::splitKeyPath(keyPath);
  if (path.empty()) throw RegistryError("the root key " + std::string(registryRootName(root())) + " cannot be deleted");
  std::lock_guard guard(state_->mutex);
  state_->modify([&](RegDocument& doc) { return doc.removeKey(path); });
}

}  // namespace harvelo
