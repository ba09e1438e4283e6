/*
 * Turns the wizard's type grid into a dBase table. PlanResultTable decides each kept column's
 * field type, length and date order, asking about mismatches. CreateResultTable makes the table
 * from that plan and hands it to FillResultTable. FillResultTable checks and converts each data
 * row and writes it through NewTableWriter while the table is held exclusively. Value errors name
 * the text file's line.
 */
#include "tablekeeper/ascii_import/model/result_table.h"

#include <algorithm>
#include <ctime>

#include "platform/dbase/code_page.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/dbase_table.h"
#include "platform/dbase/field_codec.h"
#include "platform/dbase/posix_file.h"
#include "platform/dbase/table_operations.h"

namespace harvelo::tablekeeper {

namespace fs = std::filesystem;
using dbase::ErrorCode;
using dbase::fail;

namespace {

// Every numeric field is 20 wide with at most 15 decimals. 254 is the character field limit the
// planner enforces.
constexpr int kNumberWidth = 20;
constexpr int kMaxDecimals = 15;
constexpr std::size_t kMaxCharacters = 254;

// Digits after the decimal point of a number text.
int fractionDigits(std::string_view value) {
  auto point = value.find('.');
  // Example: "12.345" gives 3, while "12." and "12" give 0.
  return point == std::string::npos ? 0 : static_cast<int>(value.size() - point - 1);
}

// A number as the detection accepts it: an optional "-", digits, optionally "." and digits.
bool isImportNumber(std::string_view value) {
  // value must not be empty; FillResultTable skips empty values before calling. Examples: "-" and
  // "1.2.3" fail, while ".5" and "5." pass.
  std::size_t i = value[0] == '-' ? 1 : 0;
  std::size_t digits = 0;
  bool point = false;
  for (; i < value.size(); ++i) {
    char c = value[i];
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c == '.' && !point)
      point = true;
    else
      return false;
  }
  return digits > 0;
}

int currentYear() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r is the POSIX form. The year serves ImportDate for two-part dates and two-digit
  // years.
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// The message of an engine error without the description the engine puts in front.
std::string detailOf(const dbase::DbaseError& e) {
  std::string text = e.what();
  std::string prefix = std::string(dbase::describe(e.code())) + ": ";
  // Removing the prefix lets FillResultTable put its line prefix in front of the bare detail.
  return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
}

}  // namespace

fs::path ResultTablePath(const std::string& outputPath, const std::string& outputName, const std::string& importFile) {
  // A name equal to the text file's own file name becomes IMPORTED.DBF. An empty output path
  // leaves the name relative to the working directory.
  std::string name = outputName == fs::path(importFile).filename().string() ? "IMPORTED.DBF" : outputName;
  return outputPath.empty() ? fs::path(name) : fs::path(outputPath) / name;
}

std::optional<std::string> ImportDate(const std::string& value, const std::string& order, int year) {
  std::vector<int> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = value.find('/', start);
    std::string piece = value.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // Pieces of 1 to 4 digits keep std::stoi in range. "1//2", "a/b" and a trailing "/" all fail.
    if (piece.empty() || piece.size() > 4 || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    parts.push_back(std::stoi(piece));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  int d, m, y;
  bool hasYear = parts.size() == 3;
  // Two pieces mean the year is missing and `year` is used; in Y/M/D order they are then month and
  // day. An unknown order reads as D/M/Y.
  if (parts.size() != 2 && !hasYear) return std::nullopt;
  if (order == "M/D/Y") {
    m = parts[0], d = parts[1], y = hasYear ? parts[2] : year;
  } else if (order == "Y/M/D") {
    y = hasYear ? parts[0] : year;
    m = parts[hasYear ? 1 : 0], d = parts[hasYear ? 2 : 1];
  } else {
    d = parts[0], m = parts[1], y = hasYear ? parts[2] : year;
  }
  // Any year below 100, "0099" included, becomes 20yy unless that lies more than 50 years past
  // `year`. With year 2026, "76" gives 2076 and "77" gives 1977.
  if (y < 100) {
    y += 2000;
    if (y > year + 50) y -= 100;
  }
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // February gets 29 days in leap years: "29/2/2000" passes and "29/2/1900" does not.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > days[m - 1] + (m == 2 && leap ? 1 : 0)) return std::nullopt;
  char buffer[40];
  // Example: "31/12/99" in D/M/Y with year 2026 gives "1999-12-31".
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
  return std::string(buffer);
}

std::optional<ResultTablePlan> PlanResultTable(const ImportWizardModel& model, ImportQuestions& questions,
                                               const fs::path& table) {
  ResultTablePlan plan;
  plan.table = table;
  bool all = false;
  int k = 0;
  const auto& grid = model.typeGrid();
  for (int c = 1; c <= model.fieldColumns(); ++c) {
    const std::string& choice = model.typeChoice(c);
    // An empty choice counts as Auto. Only the first letter is looked at, so 'S', 'N', 'D' and 'T'
    // pick Skip, Number, Date and Text.
    char chosen = choice.empty() ? 'A' : choice[0];
    if (chosen == 'S') continue;
    // k counts kept columns only, so default names stay consecutive: skipping column 2 of 3 gives
    // Field1 and Field2.
    ++k;
    auto detected = model.DetectColumnType(c);
    if (!detected)
      fail(ErrorCode::InvalidParameter, "column " + std::to_string(c) + " has no data rows, so it has no type");
    ValueClass type = detected->valueClass == ValueClass::Integer ? ValueClass::Float : detected->valueClass;
    // A Number or Date choice that disagrees only prompts, and the field keeps the detected class;
    // only a Text choice overrides it. After an All answer no further mismatch is asked. Any other
    // answer except Cancel covers just this column.
    if ((chosen == 'N' && type != ValueClass::Float) || (chosen == 'D' && type != ValueClass::Date)) {
      if (!all) {
        MismatchAnswer answer = questions.askTypeMismatch();
        if (answer == MismatchAnswer::Cancel) return std::nullopt;
        all = answer == MismatchAnswer::All;
      }
    }
    if (chosen == 'T') type = ValueClass::Text;

    ImportedField field;
    field.column = c;
    field.definition.name = "Field" + std::to_string(k);
    if (model.format() == FileFormat::Delimited && model.delimiters().firstRowNames && !grid.empty())
      field.definition.name = std::string(grid[0][static_cast<std::size_t>(c - 1)]);
    switch (type) {
      case ValueClass::Text: {
        // A column whose data are all empty still gets length 1.
        std::size_t longest = std::max<std::size_t>(detected->length, 1);
        if (longest > kMaxCharacters)
          fail(ErrorCode::InvalidParameter, "column " + std::to_string(c) + " holds texts of " + std::to_string(longest) +
                                                " characters; a dBase character field holds at most 254");
        field.definition.type = 'C';
        field.definition.length = static_cast<int>(longest);
        break;
      }
      case ValueClass::Float: {
        int decimals = 0;
        for (std::size_t r = model.firstDataRow(); r < grid.size(); ++r)
          decimals = std::max(decimals, fractionDigits(grid[r][static_cast<std::size_t>(c - 1)]));
        field.definition.type = 'N';
        field.definition.length = kNumberWidth;
        field.definition.decimals = std::min(decimals, kMaxDecimals);
        break;
      }
      default:
        field.definition.type = 'D';
        field.definition.length = 8;
        // Only a Date choice carries its order. A date found under Auto, or under a disagreeing
        // Number choice, is read as D/M/Y.
        field.dateOrder = chosen == 'D' ? type_choice::dateOrder(choice) : "";
        if (field.dateOrder.empty()) field.dateOrder = type_choice::kDateOrders[0];
    }
    plan.fields.push_back(field);
  }
  if (plan.fields.empty()) fail(ErrorCode::InvalidParameter, "every column is skipped; a table needs at least one field");
  std::vector<dbase::FieldDef> defs;
  for (const auto& f : plan.fields) defs.push_back(f.definition);
  dbase::makeDbfHeader(defs, 4, dbase::CodePage::languageDriverFor("CP1252"));  // checks names and sizes
  return plan;
}

bool CreateResultTable(const ImportWizardModel& model, ImportQuestions& questions, const fs::path& table) {
  // Planning comes first, so a cancelled or failing plan leaves an existing table untouched and
  // asks nothing about replacing it.
  auto plan = PlanResultTable(model, questions, table);
  if (!plan) return false;
  std::error_code ec;
  // The error_code overload keeps exists from throwing; a path it cannot check counts as absent.
  if (fs::exists(table, ec) && !questions.confirmReplace(table)) return false;
  std::vector<dbase::FieldDef> defs;
  for (const auto& f : plan->fields) defs.push_back(f.definition);
  dbase::createTable(table, defs);
  FillResultTable(model, *plan, questions);
  return true;
}

namespace {

// Writes the records of a table that CreateResultTable has just made, in large pieces instead of one
// write per record. The engine's cursor holds the table exclusively meanwhile; the record count in the
// header is brought up to date at the end, also when a value stops the filling.
class NewTableWriter {
 public:
  explicit NewTableWriter(const fs::path& table)
      : file_(table, dbase::PosixFile::Mode::ReadWrite), header_(dbase::readDbfHeader(file_)),
        page_(dbase::CodePage::forLanguageDriver(header_.languageDriver)) {
    // Records are placed after recordCount existing ones, so only a table without records is
    // accepted.
    if (header_.recordCount != 0) fail(ErrorCode::InvalidParameter, table.string() + " is not empty");
  }

  const std::vector<dbase::FieldDef>& fields() const { return header_.fields; }

  // Starts a record (all blank); set() fills its fields, end() keeps it.
  void begin() { record_.assign(header_.recordLength, ' '); }
  void set(std::size_t field, std::string_view text) {
    const auto& def = header_.fields[field];
    std::string raw = dbase::encodeField(def, text, page_);
    // The encoded text overwrites the field's slot at its header offset; the rest of the record
    // stays blank.
    record_.replace(static_cast<std::size_t>(header_.offsets[field]), raw.size(), raw);
  }
  void end() {
    buffer_ += record_;
    ++buffered_;
    // Records gather in memory until 1 MiB, then go to disk in one write.
    if (buffer_.size() >= kChunk) write();
  }
  // Writes what is kept and the record count.
  void finish() {
    write();
    // 0x1A marks the end of the records, right after the last one written.
    file_.writeAt(header_.headerLength + static_cast<std::uint64_t>(header_.recordCount) * header_.recordLength, "\x1A", 1);
    dbase::writeDbfPrefix(file_, header_);
  }

 private:
  static constexpr std::size_t kChunk = 1 << 20;

  void write() {
    if (buffer_.empty()) return;
    // The offset uses recordCount before it grows, so each chunk lands right after the previous
    // one. Example: behind a 98-byte header, after 3 records of 50 bytes, the next chunk starts at
    // 248.
    file_.writeAt(header_.headerLength + static_cast<std::uint64_t>(header_.recordCount) * header_.recordLength,
                  buffer_.data(), buffer_.size());
    header_.recordCount += buffered_;
    buffer_.clear();
    buffered_ = 0;
  }

  dbase::PosixFile file_;
  dbase::DbfHeader header_;
  const dbase::CodePage& page_;
  std::string record_;
  std::string buffer_;
  std::uint32_t buffered_ = 0;
};

}  // namespace

void FillResultTable(const ImportWizardModel& model, const ResultTablePlan& plan, ImportQuestions& questions) {
  const auto& grid = model.typeGrid();
  std::size_t first = model.firstDataRow();
  // With only the names row, or an empty grid, rows is 0; the max below then keeps the percent
  // division from dividing by zero.
  std::size_t rows = grid.size() > first ? grid.size() - first : 0;
  questions.showProgress(0);
  int year = currentYear();
  // The destructor hides the progress on every exit, an exception included.
  struct HideProgress {
    ImportQuestions& q;
    ~HideProgress() { q.showProgress(-1); }
  } hide{questions};
  dbase::DbaseTable holder;  // keeps the table to itself while the writer fills it
  // Opened before the writer exists; closed only after finish succeeds.
  holder.open(plan.table, dbase::Access::Exclusive);
  NewTableWriter out(plan.table);
  int shown = 0;
  try {
    for (std::size_t r = first; r < grid.size(); ++r) {
      // Example: with 200 rows, r - first = 3 gives 1%. showProgress runs only when the percent
      // changes.
      int percent = static_cast<int>((r - first) * 100 / std::max<std::size_t>(rows, 1));
      if (percent != shown) questions.showProgress(shown = percent);
      const auto& row = grid[r];
      // The line of the text file on which this row's record begins.
      std::size_t line = model.lines().lineNumberOf(model.firstShownLine() + r);
      out.begin();
      for (std::size_t i = 0; i < plan.fields.size(); ++i) {
        const ImportedField& f = plan.fields[i];
        const std::string_view value = row[static_cast<std::size_t>(f.column - 1)];
        // An empty value leaves the field blank and skips the number and date checks;
        // isImportNumber relies on this.
        if (value.empty()) continue;
        // Table field i matches plan.fields[i], because the table was made from the plan's
        // definitions in that order.
        const std::string& name = out.fields()[i].name;
        auto refuse = [&](const std::string& why) {
          fail(ErrorCode::ValueInvalid,
               "line " + std::to_string(line) + ", field " + name + ": \"" + std::string(value) + "\" " + why);
        };
        std::string date;
        std::string_view stored = value;
        if (f.definition.type == 'N' && !isImportNumber(value)) refuse("is not a number (with \".\" as decimal point)");
        if (f.definition.type == 'D') {
          auto parsed = ImportDate(std::string(value), f.dateOrder, year);
          if (!parsed) refuse("is not a date in the order " + f.dateOrder);
          date = *parsed;
          // The "YYYY-MM-DD" text from ImportDate, not the raw value, goes to the encoder.
          stored = date;
        }
        try {
          out.set(i, stored);
        } catch (const dbase::DbaseError& e) {
          // Engine errors keep their code and get the line number in front of their bare detail.
          fail(e.code(), "line " + std::to_string(line) + ": " + detailOf(e));
        }
      }
      out.end();
    }
  } catch (...) {
    out.finish();  // the records before the failing one stay
    throw;
  }
  out.finish();
  holder.close();
}

}  // namespace harvelo::tablekeeper
