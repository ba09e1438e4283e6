/*
 * Holds the wizard's file, its format guess and its type grid. Loading resets the per-file state
 * and guesses the format from the raw lines. lines() regroups the records lazily whenever the
 * format or the qualifier has changed, and the start line, previews and type grid all read records
 * through it. BuildTypeGrid must run before typeChoice, setTypeChoice and DetectColumnType, which
 * use the grid and the column count it sets.
 */
#include "tablekeeper/ascii_import/model/import_wizard_model.h"

#include <algorithm>

#include "platform/dbase/dbase_error.h"
#include "tablekeeper/ascii_import/model/text_lines.h"

namespace harvelo::tablekeeper {

namespace type_choice {

std::string date(const std::string& order) { return "Date (" + order + ")"; }

std::string dateOrder(const std::string& choice) {
  // Takes everything between the prefix and the last character, which is not checked. "Date
  // (M/D/Y)" gives "M/D/Y"; a text without the prefix, or shorter than 7 characters, gives "".
  if (choice.rfind("Date (", 0) != 0 || choice.size() < 7) return {};
  return choice.substr(6, choice.size() - 7);
}

}  // namespace type_choice

namespace {

// The delimiter a delimited file most likely uses: of TAB, ";", "," and the blank (preferred in this order),
// the first that every line holds equally often (outside double quotes), else the one that most lines hold.
// The lines looked at are the first kLinesLooked that are not empty.
char ProposedDelimiter(const TextLines& lines) {
  constexpr std::size_t kLinesLooked = 200;
  constexpr char kCandidates[] = {'\t', ';', ',', ' '};
  struct Tally {
    std::size_t lines = 0;  // lines that hold it
    std::size_t count = 0;  // how often the first line holds it
    bool even = true;       // every line holds it as often as the first
  } tallies[4];
  std::size_t looked = 0;
  for (std::size_t i = 0; i < lines.size() && looked < kLinesLooked; ++i) {
    std::string_view line = lines[i];
    if (line.empty()) continue;
    std::size_t counts[4] = {};
    bool quoted = false;
    for (char c : line) {
      // Only double quotes hide candidates here, whatever the qualifier is set to.
      if (c == '"') quoted = !quoted;
      if (quoted) continue;
      for (std::size_t k = 0; k < 4; ++k)
        if (c == kCandidates[k]) ++counts[k];
    }
    for (std::size_t k = 0; k < 4; ++k) {
      if (counts[k] > 0) ++tallies[k].lines;
      // The first line looked at sets the count every other line must match. A candidate missing
      // from the first line has count 0 and cannot pass the even test. Example: "a;b,c" then "d;e"
      // leave ";" even at 1 and "," uneven, so ";" is chosen.
      if (looked == 0) tallies[k].count = counts[k];
      if (counts[k] != tallies[k].count) tallies[k].even = false;
    }
    ++looked;
  }
  for (std::size_t k = 0; k < 4; ++k)
    if (tallies[k].even && tallies[k].count > 0) return kCandidates[k];
  // Ties go to the earlier candidate, so with no hits at all TAB is returned.
  std::size_t best = 0;
  for (std::size_t k = 1; k < 4; ++k)
    if (tallies[k].lines > tallies[best].lines) best = k;
  return kCandidates[best];
}

}  // namespace

void ImportWizardModel::loadFile(const std::filesystem::path& file) {
  loadLines(readTextLines(file), std::filesystem::absolute(file).string());
}

void ImportWizardModel::loadLines(const std::vector<std::string>& lines, std::string fileName) {
  loadLines(TextLines(lines), std::move(fileName));
}

void ImportWizardModel::loadLines(TextLines lines, std::string fileName) {
  lines_ = std::move(lines);
  // Records start as plain lines, with groupedBy_ emptied to match, so the guess below sees raw
  // lines. lines() regroups them later for a delimited format's qualifier.
  lines_.groupRecords({});
  groupedBy_.clear();
  fileName_ = std::move(fileName);
  proposed_ = FileFormat::FixedWidth;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].find_first_of(",; \t") != std::string_view::npos) {
      proposed_ = FileFormat::Delimited;
      break;
    }
  format_ = proposed_;
  // A file proposed as delimited comes with its delimiter ticked (blanks: consecutive ones as one).
  if (proposed_ == FileFormat::Delimited) {
    const char delimiter = ProposedDelimiter(lines_);
    delimiters_.tab = delimiter == '\t';
    delimiters_.semicolon = delimiter == ';';
    delimiters_.comma = delimiter == ',';
    delimiters_.blank = delimiter == ' ';
    delimiters_.ignoreConsecutive = delimiters_.blank;
  }
  // Breaks, grid, choices and column count belong to the previous file and are dropped, so
  // BuildTypeGrid must run again.
  startLine_ = 1;
  breaks_.clear();
  grid_.clear();
  choices_.clear();
  columns_ = 0;
}

const TextLines& ImportWizardModel::lines() const {
  const std::string by = format_ == FileFormat::Delimited ? delimiters_.qualifier : std::string();
  // A fixed-width format groups with "", one record per line, so changing only the format can
  // change the record count.
  if (by != groupedBy_) {
    lines_.groupRecords(by);
    groupedBy_ = by;
  }
  return lines_;
}

std::string ImportWizardModel::proposalText(const std::string& applicationTitle) const {
  return applicationTitle + " schlägt folgendes Format vor: " +
         (proposed_ == FileFormat::Delimited ? "Getrennt" : "Feste Breite");
}

void ImportWizardModel::setStartLine(int line) {
  startLine_ = std::clamp(line, 0, static_cast<int>(std::max<std::size_t>(lines().size(), 1)));
}

std::size_t ImportWizardModel::firstShownLine() const {
  // The min keeps the index in range when regrouping has left fewer records than the start line.
  return std::min(static_cast<std::size_t>(std::max(startLine_, 1) - 1), lines().size());
}

std::size_t ImportWizardModel::shownLineCount() const { return lines().size() - firstShownLine(); }

void ImportWizardModel::applyOptions(TImportOptions options, const std::string& otherChar,
                                     const std::string& textQualifier) {
  auto on = [&](TImportOption o) { return (options & optionBit(o)) != 0; };
  delimiters_.tab = on(TImportOption::ioTab);
  delimiters_.semicolon = on(TImportOption::ioSemiColon);
  delimiters_.comma = on(TImportOption::ioComma);
  delimiters_.blank = on(TImportOption::ioSpace);
  delimiters_.other = on(TImportOption::ioOther);
  delimiters_.ignoreConsecutive = on(TImportOption::ioIgnoreConsDels);
  if (delimiters_.other) delimiters_.otherChar = otherChar;
  delimiters_.qualifier = textQualifier == "\"" || textQualifier == "'" ? textQualifier : std::string();
}

std::vector<GridRow> ImportWizardModel::splitShownLines(FileFormat format) const {
  std::vector<GridRow> rows(shownLineCount());
  const DelimiterScanner scanner(delimiters_);
  const std::vector<int> columns = SortedBreaks(breaks_);
  std::size_t widest = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string_view line = lines()[firstShownLine() + i];
    // The line's byte count and the widest row so far serve as size hints for the row's storage.
    rows[i].reserve(line.size(), widest);
    if (format == FileFormat::Delimited)
      scanner.split(line, rows[i]);
    else
      SplitFixedLine(columns, line, rows[i]);
    widest = std::max(widest, rows[i].size());
  }
  return rows;
}

std::vector<GridRow> ImportWizardModel::delimitedPreview() const { return splitShownLines(FileFormat::Delimited); }

void ImportWizardModel::BuildTypeGrid() {
  grid_ = splitShownLines(format_);
  // A fixed-width grid has at least breaks + 1 columns even when every row is shorter. The padding
  // below then makes every row exactly as wide as the widest.
  std::size_t columns = format_ == FileFormat::FixedWidth ? breaks_.count() + 1 : 0;
  for (const auto& row : grid_) columns = std::max(columns, row.size());
  for (auto& row : grid_) row.padTo(columns);
  columns_ = static_cast<int>(columns);
  choices_.assign(columns, type_choice::kAuto);
}

const std::string& ImportWizardModel::typeChoice(int column) const {
  // Columns are 1-based; anything outside 1..fieldColumns() goes to fail before choices_ is
  // indexed.
  if (column < 1 || column > columns_) dbase::fail(dbase::ErrorCode::InvalidParameter, "no field column " + std::to_string(column));
  return choices_[static_cast<std::size_t>(column - 1)];
}

void ImportWizardModel::setTypeChoice(int column, const std::string& choice) {
  if (column < 1 || column > columns_) dbase::fail(dbase::ErrorCode::InvalidParameter, "no field column " + std::to_string(column));
  choices_[static_cast<std::size_t>(column - 1)] = choice;
}

std::size_t ImportWizardModel::firstDataRow() const {
  return format_ == FileFormat::Delimited && delimiters_.firstRowNames ? 1 : 0;
}

std::optional<ClassifiedValue> ImportWizardModel::DetectColumnType(int column) const {
  std::optional<ClassifiedValue> result;
  for (std::size_t r = firstDataRow(); r < grid_.size(); ++r)
    MergeClass(result, ClassifyValue(grid_[r][static_cast<std::size_t>(column - 1)]));
  return result;
}

}  // namespace harvelo::tablekeeper
