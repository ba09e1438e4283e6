#include "tablekeeper/table_import/model/batch_move.h"

#include <algorithm>
#include <filesystem>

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
  const std::uint32_t total = std::max<std::uint32_t>(source.recordCount(), 1);
  std::uint32_t done = 0;
  int shown = -1;
  for (source.first(); !source.eof(); source.next(), ++done) {
    int percent = static_cast<int>(std::min<std::uint64_t>(99, std::uint64_t{done} * 100 / total));
    if (progress && percent != shown && !progress(shown = percent, ""))
      throw tables::TableError(tables::code::kAborted, "import stopped after " + std::to_string(done) + " records");
    destination.append();
    try {
      for (const auto& p : pairs) {
        if (source.isNull(p.source)) {
          destination.setNull(p.destination);
          if (auto why = source.unreadableValue(p.source)) {
            ++result.unreadable;
            note("record " + std::to_string(done + 1) + ": " + *why + ", taken as empty");
          }
        } else {
          destination.setText(p.destination, source.text(p.source));
        }
      }
      destination.post();
      ++result.appended;
    } catch (const tables::TableError& e) {
      destination.cancel();
      // A value the destination cannot take, or a key it holds already: the record is skipped.
      if (e.code() != tables::code::kValueInvalid && e.code() != tables::code::kKeyViolation) throw;
      ++result.skipped;
      note("record " + std::to_string(done + 1) + ": " + e.what());
    }
  }
  destination.flush();
  if (progress) progress(100, "");
  return result;
}

}  // namespace harvelo::tablekeeper
