#pragma once
// Table models over the wizard's text: they read the lines and fields only for the cells a view shows,
// so that a file of many thousand lines opens at once.
#include <QAbstractTableModel>
#include <QFont>
#include <functional>
#include <vector>

#include "tablekeeper/ascii_import/model/import_wizard_model.h"

namespace harvelo::tablekeeper::wizard {

// Page 0: column 0 the line numbers 1..N, column 1 the lines.
class FilePreviewModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit FilePreviewModel(const ImportWizardModel& model, QObject* parent = nullptr);
  void reload();
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  const ImportWizardModel& model_;
};

// Rows of fields: the delimited preview of page 1 (column 0 the running row number) and the type grid of
// page 3 (row 0 the type choices, drawn bold like column 0; the selected column highlighted).
class FieldGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  FieldGridModel(const ImportWizardModel& model, bool typeGrid, QObject* parent = nullptr);
  // Takes the rows to show (the delimited preview); the type grid reads the model's own grid.
  void setRows(std::vector<GridRow> rows);
  void reload();
  void setSelectedColumn(int column);
  int selectedColumn() const { return selected_; }
  int fieldColumns() const;
  // The widest text of a column (measured on the first rows) for the column widths.
  QString widestText(int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  const std::vector<GridRow>& rows() const;

  const ImportWizardModel& model_;
  bool typeGrid_;
  std::vector<GridRow> own_;
  int columns_ = 0;
  int selected_ = 1;
};

// Page 2: row 0 the ruler (the last digit of every column number 1..999), rows 1.. the lines S..N, one
// character per cell from column 1.
class CharacterGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumns = 1000;
  explicit CharacterGridModel(const ImportWizardModel& model, QObject* parent = nullptr);
  void reload();
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  const ImportWizardModel& model_;
  mutable int cachedRow_ = -1;
  mutable std::vector<QString> cachedCharacters_;
};

}  // namespace harvelo::tablekeeper::wizard
