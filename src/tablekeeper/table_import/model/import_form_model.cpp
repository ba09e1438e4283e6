#include "tablekeeper/table_import/model/import_form_model.h"

#include <utility>

#include "platform/tables/table_error.h"

namespace harvelo::tablekeeper {

namespace {

std::vector<std::string> fieldNames(const tables::Table& table) {
  std::vector<std::string> names;
  for (const auto& f : table.fields()) names.push_back(f.name);
  return names;
}

}  // namespace

std::string ImportOutcomeText(const BatchMoveResult& result) {
  if (ImportWhole(result)) return kImportDone;
  std::string text = "Fertig: " + std::to_string(result.appended) + " Datensätze übernommen";
  if (result.skipped > 0)
    text += ", " + std::to_string(result.skipped) +
            " Datensätze übersprungen (Schlüssel schon vorhanden oder Wert nicht umwandelbar)";
  if (result.unreadable > 0)
    text += ", " + std::to_string(result.unreadable) + " Werte nicht lesbar und leer übernommen";
  if (result.cut > 0) text += ", " + std::to_string(result.cut) + " Werte länger als ihr Feld und gekürzt übernommen";
  text += ".";
  for (const auto& problem : result.problems) text += "\r" + problem;
  if (result.skipped + result.unreadable + result.cut > result.problems.size()) text += "\r...";
  return text;
}

void ImportFormModel::ChooseSource(const std::filesystem::path& file) {
  resetEnabled_ = true;
  sourceLabel_ = file.filename().string();
  source_.reset();
  links_.setSourceFields({});
  source_ = tables::openTable(file, tables::Access::ReadOnly);
  links_.setSourceFields(fieldNames(*source_));
}

void ImportFormModel::ChooseDestination(const std::filesystem::path& file) {
  resetEnabled_ = true;
  destinationLabel_ = file.filename().string();
  if (destination_) std::exchange(destination_, nullptr)->close();
  links_.setDestinationFields({});
  destination_ = tables::openTable(file, tables::Access::Shared);
  links_.setDestinationFields(fieldNames(*destination_));
}

bool ImportFormModel::Link(int sourceIndex, int destinationIndex) {
  if (!links_.link(sourceIndex, destinationIndex)) return false;
  linksChanged();
  return true;
}

bool ImportFormModel::Unlink(int row) {
  if (!links_.unlink(row)) return false;
  linksChanged();
  return true;
}

void ImportFormModel::LinkEqualNames() {
  std::size_t before = links_.count();
  links_.linkEqualNames();
  if (links_.count() != before) linksChanged();
}

void ImportFormModel::Reset() {
  links_.reset();
  importEnabled_ = false;
  resetEnabled_ = false;
  sourceLabel_.clear();
  destinationLabel_.clear();
  CloseTables();
}

void ImportFormModel::CloseTables() {
  source_.reset();
  if (destination_) {
    auto destination = std::move(destination_);
    destination->close();
  }
}

void ImportFormModel::Import(const tables::Progress& progress) {
  importEnabled_ = false;
  closeEnabled_ = false;
  ui_.SetProgressVisible(true);
  ui_.SetBusy(true);
  struct Restore {
    ImportFormModel& m;
    ~Restore() {
      m.ui_.SetBusy(false);
      m.ui_.SetProgressVisible(false);
      m.closeEnabled_ = true;
    }
  } restore{*this};

  std::vector<std::string> mapping;
  if (links_.count() == 0 || links_.links()[0].source.empty() || links_.links()[0].destination.empty()) {
    ui_.SetBusy(false);
    ui_.SetProgressVisible(false);
    ui_.ShowError(kMappingError);
    return;
  }
  mapping = links_.mappingLines();
  BatchMoveResult result;
  try {
    if (!source_ || !destination_) throw tables::TableError(tables::code::kFileNotFound, "no source or destination chosen");
    result = BatchMoveAppend(*source_, *destination_, mapping, progress);
  } catch (const std::exception& e) {
    ui_.SetProgressVisible(false);
    ui_.ShowError(std::string(kImportFailed) + "\r" + e.what());
    ui_.SetBusy(false);
    return;
  }
  ui_.SetBusy(false);
  ui_.SetProgressVisible(false);
  if (ImportWhole(result))
    ui_.ShowInformation(ImportOutcomeText(result));
  else
    ui_.ShowWarning(ImportOutcomeText(result));
}

}  // namespace harvelo::tablekeeper
