#pragma once
// The last step of the ASCII import: the result table's fields from the type grid (with the question when
// a chosen type does not match the data), its creation as a dBase table, and the copying of every data row.
//
// Values are converted the same way on every system, as the detection accepts them: numbers with "." as
// the decimal point, dates with "/" between day, month and year in the column's order ("D/M/Y" for a
// column left on "Auto"). A column chosen as "Text" becomes a character field whatever its values, so that
// postcodes and telephone numbers keep their leading zeros.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbase/dbf_header.h"
#include "tablekeeper/ascii_import/model/import_wizard_model.h"

namespace harvelo::tablekeeper {

enum class MismatchAnswer { Ok, Cancel, All };

// What the import asks of the person using it, and where it shows its progress.
class ImportQuestions {
 public:
  virtual ~ImportQuestions() = default;
  // "Specified field data does not match record data.Change to record type?" (OK, Cancel, All).
  virtual MismatchAnswer askTypeMismatch() = 0;
  // The result table exists already: true replaces it, false creates nothing.
  virtual bool confirmReplace(const std::filesystem::path& table) = 0;
  // Percent of the data rows written, or -1 when the filling ends.
  virtual void showProgress(int percent) = 0;
};

inline constexpr const char* kTypeMismatchQuestion =
    "Specified field data does not match record data.Change to record type?";

// The result table: <outputPath>/<outputName> (outputName alone when outputPath is empty), or
// <outputPath>/IMPORTED.DBF when outputName equals the import file's name without its folder.
std::filesystem::path ResultTablePath(const std::string& outputPath, const std::string& outputName,
                                      const std::string& importFile);

struct ImportedField {
  dbase::FieldDef definition;
  int column = 0;         // field column of the type grid (1-based)
  std::string dateOrder;  // "D/M/Y", "M/D/Y" or "Y/M/D" for date fields
};

struct ResultTablePlan {
  std::filesystem::path table;
  std::vector<ImportedField> fields;
};

// The fields of the result table, asking the type question where a chosen number or date does not match
// the data; std::nullopt when the question was cancelled. InvalidParameter naming the column for a column
// without data rows, a field name dBase does not take or a text too long for a character field.
std::optional<ResultTablePlan> PlanResultTable(const ImportWizardModel& model, ImportQuestions& questions,
                                               const std::filesystem::path& table);

// Plans, creates (after confirmReplace when the table exists) and fills the table. false when the user
// cancelled a question (nothing created). A value that does not fit stops the filling with ValueInvalid
// naming the line and the field; the records written so far stay.
bool CreateResultTable(const ImportWizardModel& model, ImportQuestions& questions, const std::filesystem::path& table);

void FillResultTable(const ImportWizardModel& model, const ResultTablePlan& plan, ImportQuestions& questions);

// The text of a date value in the import's form ("12/05/1998" in "D/M/Y") as YYYY-MM-DD; a date without a
// year is in the current year, two-digit years lie within 50 years from now. std::nullopt when it is none.
std::optional<std::string> ImportDate(const std::string& value, const std::string& order, int currentYear);

}  // namespace harvelo::tablekeeper
