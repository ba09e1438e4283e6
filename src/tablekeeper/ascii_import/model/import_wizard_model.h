#pragma once
// The state of the ASCII import wizard without its form: the text file's lines, the start line, the file
// format (delimited or fixed width) with its delimiter settings or column breaks, the previews the pages
// show, and the type grid of the last page with a type choice per field column.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tablekeeper/ascii_import/model/delimited_fields.h"
#include "tablekeeper/ascii_import/model/fixed_width_fields.h"
#include "tablekeeper/ascii_import/model/grid_row.h"
#include "tablekeeper/ascii_import/model/text_lines.h"
#include "tablekeeper/ascii_import/model/value_classes.h"

namespace harvelo::tablekeeper {

// The delimiter options of the wizard component (bit 0 ioTab up to bit 5 ioIgnoreConsDels).
enum class TImportOption : std::uint8_t { ioTab, ioSemiColon, ioComma, ioSpace, ioOther, ioIgnoreConsDels };
using TImportOptions = std::uint8_t;
constexpr TImportOptions optionBit(TImportOption o) { return static_cast<TImportOptions>(1u << static_cast<int>(o)); }

enum class FileFormat { Delimited, FixedWidth };

// Type choice texts of the type grid ("Auto", "Number", "Text", "Date (D/M/Y)", "Skip"); the chosen type
// is taken from the first letter.
namespace type_choice {
inline const std::string kAuto = "Auto";
inline const std::string kNumber = "Number";
inline const std::string kText = "Text";
inline const std::string kSkip = "Skip";
inline constexpr const char* kDateOrders[] = {"D/M/Y", "M/D/Y", "Y/M/D"};
std::string date(const std::string& order);
// The order inside "Date (...)"; "" for other choices.
std::string dateOrder(const std::string& choice);
}  // namespace type_choice

class ImportWizardModel {
 public:
  // Reads the file (UTF-8 when valid, otherwise Windows-1252) and guesses its format.
  void loadFile(const std::filesystem::path& file);
  // The same for lines already read (tests); `fileName` is shown in the preview label.
  void loadLines(const std::vector<std::string>& lines, std::string fileName);
  void loadLines(TextLines lines, std::string fileName);

  // The records of the file: for a delimited file with a text qualifier, a line break inside a quoted value
  // stays in its record (the lines are taken together anew when the format or the qualifier changes);
  // otherwise one record per line. Start line, previews and type grid count these records.
  const TextLines& lines() const;
  const std::string& fileName() const { return fileName_; }
  // The guess: delimited when any line holds a comma, a semicolon, a blank or a TAB. A delimited file also
  // gets its delimiter ticked: of TAB, ";", "," and the blank (preferred in this order) the first that every
  // line holds equally often outside double quotes, else the one most lines hold.
  FileFormat proposedFormat() const { return proposed_; }
  // "<title> schlägt folgendes Format vor: Getrennt" (or "Feste Breite").
  std::string proposalText(const std::string& applicationTitle) const;

  FileFormat format() const { return format_; }
  void setFormat(FileFormat format) { format_ = format; }

  // Start line S (1..N; 0 is taken as 1). The previews, the type grid and the import take records S..N.
  int startLine() const { return startLine_; }
  void setStartLine(int line);
  std::size_t firstShownLine() const;  // index into lines()
  std::size_t shownLineCount() const;

  DelimiterSettings& delimiters() { return delimiters_; }
  const DelimiterSettings& delimiters() const { return delimiters_; }
  FieldBreaks& breaks() { return breaks_; }
  const FieldBreaks& breaks() const { return breaks_; }

  // Applies the component's options (ResetOnNext): the delimiter boxes from the option bits, the other
  // character, and the qualifier ("" when it is neither '"' nor "'").
  void applyOptions(TImportOptions options, const std::string& otherChar, const std::string& textQualifier);

  // The delimited preview: the fields of lines S..N.
  std::vector<GridRow> delimitedPreview() const;

  // Builds the type grid (lines S..N cut into fields) and resets every choice to "Auto".
  void BuildTypeGrid();
  int fieldColumns() const { return columns_; }
  // Rows S..N, each with fieldColumns() fields (missing fields empty).
  const std::vector<GridRow>& typeGrid() const { return grid_; }
  // Choices of field columns 1..fieldColumns().
  const std::string& typeChoice(int column) const;
  void setTypeChoice(int column, const std::string& choice);
  // The first data row of the grid (0, or 1 when a delimited file's first row holds the field names).
  std::size_t firstDataRow() const;
  // The detected class and longest length of a column's data rows; std::nullopt without data rows.
  std::optional<ClassifiedValue> DetectColumnType(int column) const;

 private:
  std::vector<GridRow> splitShownLines(FileFormat format) const;

  mutable TextLines lines_;
  mutable std::string groupedBy_;  // the qualifier the records of lines_ were taken together for
  std::string fileName_;
  FileFormat proposed_ = FileFormat::FixedWidth;
  FileFormat format_ = FileFormat::FixedWidth;
  int startLine_ = 1;
  DelimiterSettings delimiters_;
  FieldBreaks breaks_;
  int columns_ = 0;
  std::vector<GridRow> grid_;
  std::vector<std::string> choices_;
};

}  // namespace harvelo::tablekeeper
