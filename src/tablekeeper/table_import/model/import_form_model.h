#pragma once
// The table-to-table import form without its widgets: the source and destination tables, their field lists
// and links, the button states, and the import (the batch move) with its messages.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/tables/table.h"
#include "tablekeeper/table_import/model/batch_move.h"
#include "tablekeeper/table_import/model/field_links.h"

namespace harvelo::tablekeeper {

inline constexpr const char* kMappingError = "Error creating the batch move mapping table.";
inline constexpr const char* kImportFailed = "Fehler beim Import";
inline constexpr const char* kImportDone = "Fertig, hat geklappt.";

// What the import shows of its work: an error box, an information box, and the progress dialog.
class ImportFormUi {
 public:
  virtual ~ImportFormUi() = default;
  virtual void ShowError(const std::string& text) = 0;
  virtual void ShowInformation(const std::string& text) = 0;
  virtual void ShowWarning(const std::string& text) = 0;
  virtual void SetProgressVisible(bool visible) = 0;
  virtual void SetBusy(bool busy) = 0;
};

class ImportFormModel {
 public:
  explicit ImportFormModel(ImportFormUi& ui) : ui_(ui) {}

  // A chosen source (opened read-only) or destination: the label shows its file name, its field names
  // fill its list; links made before stay. Engine errors reach the caller.
  void ChooseSource(const std::filesystem::path& file);
  void ChooseDestination(const std::filesystem::path& file);
  const std::string& SourceLabel() const { return sourceLabel_; }
  const std::string& DestinationLabel() const { return destinationLabel_; }

  FieldLinks& Links() { return links_; }
  const FieldLinks& Links() const { return links_; }
  // btnAdd, btnRemove, "&gleiche Feldnamen", "&Sortieren", "Reset".
  bool Link(int sourceIndex, int destinationIndex);
  bool Unlink(int row);
  void LinkEqualNames();
  void Sort() { links_.sort(); }
  void Reset();

  bool ImportEnabled() const { return importEnabled_; }
  bool ResetEnabled() const { return resetEnabled_; }
  bool CloseEnabled() const { return closeEnabled_; }

  // "&Import": the batch move from the source into the destination through the links.
  void Import(const tables::Progress& progress);
  // Both tables closed (the form closes).
  void CloseTables();

 private:
  void linksChanged() { importEnabled_ = links_.count() > 0; }

  ImportFormUi& ui_;
  std::unique_ptr<tables::Table> source_;
  std::unique_ptr<tables::Table> destination_;
  std::string sourceLabel_;
  std::string destinationLabel_;
  FieldLinks links_;
  bool importEnabled_ = false;
  bool resetEnabled_ = false;
  bool closeEnabled_ = true;
};

// True when every record and every value came over whole.
inline bool ImportWhole(const BatchMoveResult& result) {
  return result.skipped == 0 && result.unreadable == 0 && result.cut == 0;
}

// The message after a batch move: "Fertig, hat geklappt." when every record and value came over whole,
// otherwise the numbers of records appended and skipped, of values that could not be read and of values cut
// to their fields, with the first reasons (record, field and value).
std::string ImportOutcomeText(const BatchMoveResult& result);

}  // namespace harvelo::tablekeeper
