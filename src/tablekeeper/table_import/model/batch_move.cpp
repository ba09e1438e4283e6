#include "tablekeeper/table_import/model/batch_move.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/text/utf8.h"
#include "platform/tables/table_error.h"

namespace harvelo::tablekeeper {

namespace {

constexpr std::size_t kProblemsKept = 5;
constexpr int kInvalidParameter = 0x2702;

struct Pair {
  std::size_t source;
  std::size_t destination;
};

std::vector<Pair> parseMapping(const std::vector<std::string>& lines, const tables::Table& source,
                               const tables::Table& destination) {
  std::vector<Pair> pairs;
  for (const auto& line : lines) {
    auto equals = line.find('=');
    if (equals == std::string::npos)
      throw tables::TableError(kInvalidParameter, "mapping line \"" + line + "\" has no \"=\"");
    std::string dest = line.substr(0, equals), src = line.substr(equals + 1);
    int d = destination.fieldIndex(dest), s = source.fieldIndex(src);
    if (d < 0)
      throw tables::TableError(kInvalidParameter, "field " + dest + " does not exist in " + destination.path().string());
    if (s < 0) throw tables::TableError(kInvalidParameter, "field " + src + " does not exist in " + source.path().string());
    pairs.push_back({static_cast<std::size_t>(s), static_cast<std::size_t>(d)});
  }
  return pairs;
}

// Line breaks shown as blanks, so that a value stays on its line of the closing message.
std::string oneLine(std::string_view value) {
  std::string out(value);
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return out;
}

// A value as the closing message names it: its first characters.
std::string excerpt(std::string_view value) {
  constexpr std::size_t kShown = 40;
  std::string_view shown = text::firstCharacters(value, kShown);
  return oneLine(shown) + (shown.size() < value.size() ? "..." : "");
}

// The characters shown on each side of the place where a text was cut.
constexpr std::size_t kShownAroundCut = 20;

// A value stored otherwise than given, in a detail line of the closing message. A text cut to its field's
// width shows where it was cut: the end of what was stored and the start of what fell away (two long texts
// that differ only behind their first characters would otherwise read the same). Any other change shows both
// values.
std::string changedValueText(std::string_view given, std::string_view stored) {
  if (stored.size() < given.size() && given.substr(0, stored.size()) == stored) {
    const std::string_view kept = text::lastCharacters(stored, kShownAroundCut);
    const std::string_view lost = given.substr(stored.size());
    const std::string_view lostShown = text::firstCharacters(lost, kShownAroundCut);
    return "nach " + std::to_string(text::characterCount(stored)) + " Zeichen gekürzt: gespeichert \"" +
           (kept.size() < stored.size() ? "..." : "") + oneLine(kept) + "\", weggefallen \"" + oneLine(lostShown) +
           (lostShown.size() < lost.size() ? "..." : "") + "\"";
  }
  return "\"" + excerpt(given) + "\" gespeichert als \"" + excerpt(stored) + "\"";
}

// A number text as the engines take it ("," accepted as the decimal point); nothing for any other text.
std::optional<long double> numberValue(std::string text) {
  if (text.find(',') != std::string::npos && text.find('.') == std::string::npos)
    std::replace(text.begin(), text.end(), ',', '.');
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  long double value = std::strtold(begin, &end);
  while (end && *end == ' ') ++end;
  if (end == begin || *end != '\0' || errno == ERANGE) return std::nullopt;
  return value;
}

// Whether the value the destination holds now is not the value given: a text cut to its field's width, a
// number rounded to its field's decimals. Conversions that keep the value (a date written another way, 7
// as 7.00) do not count.
bool changedOnTheWay(const tables::FieldInfo& field, const std::string& given, const std::string& stored) {
  switch (field.type) {
    case tables::FieldType::String: {
      std::string_view trimmed = given;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
      return stored != trimmed;
    }
    case tables::FieldType::Float:
    case tables::FieldType::Integer:
    case tables::FieldType::SmallInt:
    case tables::FieldType::Word:
    case tables::FieldType::Currency:
    case tables::FieldType::Bcd:
    case tables::FieldType::AutoIncrement: {
      auto before = numberValue(given), after = numberValue(stored);
      return before && after && *before != *after;
    }
    default: return false;
  }
}

}  // namespace

BatchMoveResult BatchMoveAppend(tables::Table& source, tables::Table& destination, const std::vector<std::string>& mapping,
                                const tables::Progress& progress) {
  std::error_code ec;
  if (std::filesystem::equivalent(source.path(), destination.path(), ec))
    throw tables::TableError(kInvalidParameter, "a table cannot be imported into itself: " + source.path().string());
  std::vector<Pair> pairs = parseMapping(mapping, source, destination);
  BatchMoveResult result;
  auto note = [&](const std::string& why) {
    if (result.problems.size() < kProblemsKept) result.problems.push_back(why);
  };
  struct CutValue {
    std::string field, given, stored;
  };
  std::vector<CutValue> cut;  // of the record being appended
  const std::uint32_t total = std::max<std::uint32_t>(source.recordCount(), 1);
  std::uint32_t done = 0;
  int shown = -1;
  for (source.first(); !source.eof(); source.next(), ++done) {
    int percent = static_cast<int>(std::min<std::uint64_t>(99, std::uint64_t{done} * 100 / total));
    if (progress && percent != shown && !progress(shown = percent, ""))
      throw tables::TableError(tables::code::kAborted, "import stopped after " + std::to_string(done) + " records");
    destination.append();
    cut.clear();
    try {
      for (const auto& p : pairs) {
        if (source.isNull(p.source)) {
          destination.setNull(p.destination);
          if (auto why = source.unreadableValue(p.source)) {
            ++result.unreadable;
            note("Datensatz " + std::to_string(done + 1) + ": " + *why + ", leer übernommen");
          }
        } else {
          std::string value = source.text(p.source);
          destination.setText(p.destination, value);
          const tables::FieldInfo& field = destination.fields()[p.destination];
          if (field.binary()) continue;
          std::string stored = destination.text(p.destination);
          if (changedOnTheWay(field, value, stored)) cut.push_back({field.name, std::move(value), std::move(stored)});
        }
      }
      destination.post();
      ++result.appended;
      // Counted once the record is in: the values of a skipped record were not stored at all.
      for (const auto& c : cut) {
        ++result.cut;
        note("Datensatz " + std::to_string(done + 1) + ", Feld " + c.field + ": " + changedValueText(c.given, c.stored));
      }
    } catch (const tables::TableError& e) {
      destination.cancel();
      // A value the destination cannot take, or a key it holds already: the record is skipped.
      if (e.code() != tables::code::kValueInvalid && e.code() != tables::code::kKeyViolation) throw;
      ++result.skipped;
      note("Datensatz " + std::to_string(done + 1) + ": " + e.what());
    }
  }
  destination.flush();
  if (progress) progress(100, "");
  return result;
}

}  // namespace harvelo::tablekeeper
