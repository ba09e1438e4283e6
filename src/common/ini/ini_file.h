#pragma once
// INI files with the rules of the Windows private-profile functions:
// - section and key names compare without regard to (ASCII) case;
// - only the first section of a name counts, and inside it the first occurrence of a key;
// - a value is the text after the first "=", trimmed of blanks and tabs; one pair of matching single or double
//   quotes is removed when the trimmed value has at least two characters; at most 2047 characters are returned;
// - integers are decimal with an optional sign, or "0x"/"0X" followed by hexadecimal digits; an empty or
//   non-numeric value gives the default; Booleans are read as integers, then "not 0".
// Every read sees the file as it is at that moment (the file is read again and re-parsed when its content
// changed). Text that is valid UTF-8 is read as UTF-8, anything else as Windows-1252; a byte-order mark is
// accepted. Files are written in UTF-8, atomically (temporary file beside the target, then rename), keeping the
// file's line-ending style; new files are created with mode 0600, existing files keep their mode.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace harvelo {

// A write to an INI file failed (the file could not be read, created or replaced, or a name or value cannot
// be stored in INI syntax). The file is unchanged when this is thrown.
class IniWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class IniLineEnding { Crlf, Lf };

// Whether the last read found the file.
enum class IniFileState {
  Readable,    // the file was read
  Missing,     // no file at the path: every read gives its default
  Unreadable,  // the file exists but could not be read (rights, a folder, too large): every read gives its default
};

class IniFile {
 public:
  // Longest value returned by the reads, in characters; longer values are cut (unless
  // setMaxValueLength says otherwise).
  static constexpr std::size_t kMaxValueLength = 2047;
  // For setMaxValueLength: values are returned whole, however long.
  static constexpr std::size_t kWholeValues = static_cast<std::size_t>(-1);

  explicit IniFile(std::filesystem::path path);
  ~IniFile();
  IniFile(IniFile&&) noexcept;
  IniFile& operator=(IniFile&&) noexcept;
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const std::filesystem::path& path() const;

  std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
  int readInteger(std::string_view section, std::string_view key, int def) const;
  bool readBool(std::string_view section, std::string_view key, bool def) const;
  bool sectionExists(std::string_view section) const;
  bool valueExists(std::string_view section, std::string_view key) const;
  // Section names in file order, each name once (in its first spelling).
  std::vector<std::string> readSections() const;
  // Key names of the section in file order, each name once (in its first spelling).
  std::vector<std::string> readSectionKeys(std::string_view section) const;

  // Writes replace the value of an existing key in place, append a missing key after the last key of its
  // section, and append a missing section at the end of the file. They throw IniWriteError on failure.
  void writeString(std::string_view section, std::string_view key, std::string_view value);
  void writeInteger(std::string_view section, std::string_view key, int value);
  void writeBool(std::string_view section, std::string_view key, bool value);
  // Removes every line of the key from the section (nothing when absent).
  void deleteKey(std::string_view section, std::string_view key);
  // Removes the section with all its lines (every section of that name); nothing when absent.
  void eraseSection(std::string_view section);

  // Told when readInteger or readBool finds a value that is there and not empty but is no whole number, so
  // that the read gives its default: the section and key as asked, the value, the default given. Called
  // after the file's lock is released, so it may read this file again; nothing is told without a report.
  using MalformedNumberReport =
      std::function<void(std::string_view section, std::string_view key, const std::string& value, int defaultValue)>;
  void setMalformedNumberReport(MalformedNumberReport report);

  // State of the file at the last read (reads the file now).
  IniFileState state() const;
  // Why the file could not be read (empty unless state() is Unreadable).
  std::string readError() const;
  // True when the file's text was not valid UTF-8 and was read as Windows-1252.
  bool readAsWindows1252() const;

  // Line ending used when the file is created or empty (default CRLF, the Windows form).
  void setNewFileLineEnding(IniLineEnding ending);
  // Longest value the reads of this object return (default kMaxValueLength, the Windows readers' limit). A
  // program that writes the values it read back into a file uses kWholeValues, so that it never cuts one.
  void setMaxValueLength(std::size_t length);

  // Writes of this object that must give back exactly what they were given (off by default): a value the reads
  // would not return as written (blanks or tabs at either end, a pair of matching quotes around it) is written
  // in double quotes, and a key that already reads as the value written keeps its line as it stands (its
  // quotes included). A program that saves what it showed from a file uses it, so that an untouched value keeps
  // its meaning and its form.
  void setExactValueWrites(bool on);
  // True when the file's text began with a UTF-8 byte-order mark (writes of the file keep it).
  bool hasByteOrderMark() const;

  // The file's text as the reads see it now (UTF-8; a pending batch included; empty when the file is
  // missing). Throws IniWriteError when the file exists but cannot be read.
  std::string text() const;

  // Writes between beginBatch() and commitBatch() are kept in memory (the reads of this object see them) and
  // reach the file in one atomic replace at commitBatch(); discardBatch() drops them. Use a batch to write
  // many keys at once (one file replace instead of one per key). beginBatch() reads the file now and throws
  // IniWriteError when it exists but cannot be read.
  void beginBatch();
  // Starts a batch as beginBatch() does, but from `text` (UTF-8 INI text, kept line for line, its line ending
  // too) in place of the file: the file is not read, and commitBatch() replaces whatever it holds (also a
  // file that is no INI file), beginning it with a UTF-8 byte-order mark when `byteOrderMark` says so.
  void beginBatchFromText(std::string_view text, bool byteOrderMark = false);
  void commitBatch();
  void discardBatch();
  bool inBatch() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace harvelo
