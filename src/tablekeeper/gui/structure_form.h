#pragma once
// The structure view "Datenbank Struktur": the fields (number, name, type, size, key mark) and the index
// names of a table in a grid, printed as text lines in Courier 10 with a heading on every page.
#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/tables/table.h"
#include "tablekeeper/model/structure_listing.h"

class QPrinter;
class QPushButton;
class QTableWidget;

namespace harvelo::tablekeeper::gui {

class TStructureForm : public QDialog {
  Q_OBJECT
 public:
  // `table`: the table open in the main window (null: none); its structure is read now. It stays open in the
  // main window while this window is shown: "Öffnen" of its file shows it as it is open there.
  explicit TStructureForm(tables::Table* table, QWidget* parent = nullptr);
  ~TStructureForm() override;

  // Asks for the file "Öffnen" opens (nothing: cancelled); a file dialog unless replaced.
  std::function<std::optional<std::filesystem::path>()> ChooseFile;
  // Receives the failure of opening a table, to show it.
  std::function<void(const std::string&)> OnError;

  // "Öffnen" with a chosen file: the grid shows that table.
  void OpenTable(const std::filesystem::path& file);
  // Prints the grid on a printer that was set up (the print dialog's work is done).
  void PrintTo(QPrinter& printer) const;

  QTableWidget* StringGrid1() const { return grid_; }
  const StructureGrid& Structure() const { return structure_; }

 private:
  void Fill(const StructureGrid& structure);
  void Open_btnClick();
  void Print_btnClick();

  QPushButton* open_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* close_ = nullptr;
  QTableWidget* grid_ = nullptr;
  std::string tableName_;
  tables::Table* mainTable_ = nullptr;
  std::unique_ptr<tables::Table> ttDruck_;
  StructureGrid structure_;
};

}  // namespace harvelo::tablekeeper::gui
