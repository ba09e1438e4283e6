#include "harvelo/import/excel_import.h"

#include <memory>

#include "common/ini/ini_file.h"
#include "harvelo/engine/job_file_reader.h"
#include "harvelo/import/import_text.h"

namespace harvelo::import {

namespace keys = jobfile::keys;

namespace {

const std::string kWhat = "Excel";

// The columns a row is read in: NAME always, every other field whose column is above 0.
template <class Visit>
void ForEachMappedColumn(const ColumnMap& map, Visit&& visit) {
  for (std::size_t i = 0; i < kMappedFieldCount; ++i) {
    if (i == 0 || map.columns[i] > 0) visit(map.columns[i]);
  }
}

}  // namespace

bool ExcelCells::InsideSheet(long row, long column) {
  return row >= 1 && row <= spreadsheet::kMaxRows && column >= 1 && column <= spreadsheet::kMaxColumns;
}

std::string ExcelCells::Text(long row, long column) {
  if (!InsideSheet(row, column)) {
    throw std::runtime_error("Row " + std::to_string(row) + ", column " + std::to_string(column) +
                             " lies outside the worksheet");
  }
  try {
    return TrimText(sheet_.cellText(row, column));
  } catch (const std::exception& e) {
    throw ImportReadError(e.what());
  }
}

std::string ExcelCells::ContinueText(long row, long column) {
  try {
    return Text(row, column);
  } catch (const ImportReadError&) {
    throw;
  } catch (const std::exception& e) {
    throw ImportReadError(std::string(e.what()) + " ([Excel] CONTINUE)");
  }
}

void CheckExcelRows(ExcelCells& cells, const ColumnMap& map, long startRow, long continueColumn) {
  for (long row = startRow;; ++row) {
    ForEachMappedColumn(map, [&](int column) {
      if (ExcelCells::InsideSheet(row, column)) cells.Text(row, column);
    });
    if (cells.ContinueText(row + 1, continueColumn).empty()) return;
  }
}

ImportOutcome ImportExcel(ImportContext& context) {
  engine::Job& job = context.job();
  IniFile& ini = *job.FJobIni;
  context.EnableForm(false);
  const ExcelSettings settings = ReadExcelSettings(ini);
  // A column that is no whole number (written since start-up checked it) is neither read as its default nor
  // written back over what the administrator wrote.
  const std::string continueProblem = engine::CountValueProblem(ini, keys::Excel::CONTINUE);
  if (!continueProblem.empty()) {
    context.Error(continueProblem);
    context.EnableForm(true);
    return ImportOutcome::endedEarly();
  }
  int continueColumn = 0;
  try {
    continueColumn = jobfile::read(ini, keys::Excel::CONTINUE);
    jobfile::write(ini, keys::Excel::CONTINUE, continueColumn);
  } catch (const std::exception& e) {
    return ImportOutcome::readFailed(e.what());
  }
  if (continueColumn < 1) {
    context.EnableForm(true);
    return ImportOutcome::endedEarly();
  }

  std::unique_ptr<spreadsheet::Workbook> workbook;
  spreadsheet::Worksheet* sheet = nullptr;
  try {
    workbook = spreadsheet::openWorkbookReadOnly(settings.path);
    sheet = &workbook->worksheet(settings.sheet);
  } catch (const std::exception& e) {
    context.Error("Excel error path: " + settings.path + " Sheet: " + settings.sheet + ": " + e.what());
    if (workbook) workbook->close();
    context.EnableForm(true);
    context.Wait();
    return ImportOutcome::endedEarly();
  }
  ExcelCells cells(*sheet);
  // Every cell is read once before the staging table changes: a workbook that cannot be read to its end
  // leaves the previous staging data in place.
  try {
    CheckExcelRows(cells, settings.map, settings.startRow, continueColumn);
  } catch (const ImportReadError& e) {
    workbook->close();
    return ImportOutcome::readFailed(e.what());
  }

  if (!context.PrepareStaging(kWhat)) {
    context.Error("Error while deleting temporary input table for Excel");
    workbook->close();
    context.EnableForm(true);
    context.Wait();
    return ImportOutcome::endedEarly();
  }
  const ColumnMap& map = settings.map;
  const ImportContext::PhoneRule phoneRule = [&](const PhoneField& phone, const std::string& value) {
    return ExcelPhoneRule(value, map.phoneSettings, phone.field == "MOBIL");
  };
  long row = settings.startRow;
  long long counter = 0;
  try {
    std::string next;
    do {
      context.Pump();
      context.GuardRecord(counter, kWhat, [&] {
        context.WriteRecord(map, [&](int column) { return cells.Text(row, column); }, phoneRule);
      });
      ++row;
      ++counter;
      context.Counter(counter);
      context.Pump();
      next = cells.ContinueText(row, continueColumn);
    } while (!next.empty());
  } catch (const ImportReadError& e) {
    workbook->close();
    return ImportOutcome::readFailed(e.what());
  }
  context.Finish(counter, kWhat);
  workbook->close();
  context.EnableForm(true);
  return ImportOutcome::complete();
}

}  // namespace harvelo::import
