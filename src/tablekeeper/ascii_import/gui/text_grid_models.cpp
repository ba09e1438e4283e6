/*
 * Qt table models read from an ImportWizardModel held by reference and build each cell in data, so
 * a view costs only the cells it paints. FieldGridModel serves both the page 1 preview, from rows
 * it owns, and the page 3 type grid, read live from the model under a row of type choices. Views
 * learn of changes only through reload or setRows, which reset the model.
 */
#include "tablekeeper/ascii_import/gui/text_grid_models.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>

namespace harvelo::tablekeeper::wizard {

namespace {

// Column widths are measured on at most the first 2000 rows, bounding the time for long files; a
// wider value further down is not considered.
constexpr std::size_t kMeasuredRows = 2000;

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// A record or value as a grid cell shows it: a line break inside it (a quoted value's) as one arrow.
QString shown(std::string_view text) {
  QString out = q(text);
  if (out.contains('\r') || out.contains('\n')) {
    // CRLF is replaced first so it becomes one arrow, not two; a lone CR or LF then becomes one
    // arrow each, so "a\r\nb" shows as "a↵b".
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\u21B5"));
    out.replace('\r', QChar(0x21B5));
    out.replace('\n', QChar(0x21B5));
  }
  return out;
}

}  // namespace

FilePreviewModel::FilePreviewModel(const ImportWizardModel& model, QObject* parent)
    : QAbstractTableModel(parent), model_(model) {}

void FilePreviewModel::reload() {
  beginResetModel();
  endResetModel();
}

int FilePreviewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(model_.lines().size());
}

int FilePreviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant FilePreviewModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  if (index.column() == 0) return index.row() + 1;
  // The row indexes lines() directly, so it is valid only while lines() keeps the size rowCount
  // reported at the last reset.
  return shown(model_.lines()[static_cast<std::size_t>(index.row())]);
}

FieldGridModel::FieldGridModel(const ImportWizardModel& model, bool typeGrid, QObject* parent)
    : QAbstractTableModel(parent), model_(model), typeGrid_(typeGrid) {}

// The type grid reads the model's grid live; the preview reads its own copy from setRows.
const std::vector<GridRow>& FieldGridModel::rows() const { return typeGrid_ ? model_.typeGrid() : own_; }

void FieldGridModel::setRows(std::vector<GridRow> rows) {
  beginResetModel();
  own_ = std::move(rows);
  columns_ = 0;
  // Columns follow the widest row: rows of 3, 5 and 2 fields give columns_ 5, and columnCount
  // reports 6 with the number column.
  for (const auto& r : own_) columns_ = std::max(columns_, static_cast<int>(r.size()));
  endResetModel();
}

void FieldGridModel::reload() {
  beginResetModel();
  // Only the type grid recounts here; the preview keeps the count of its last setRows.
  if (typeGrid_) columns_ = model_.fieldColumns();
  endResetModel();
}

void FieldGridModel::setSelectedColumn(int column) {
  selected_ = column;
  // The whole grid is reported changed so that both the old and the new selected column repaint.
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int FieldGridModel::fieldColumns() const { return columns_; }

int FieldGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(rows().size()) + (typeGrid_ ? 1 : 0);
}

int FieldGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_ + 1; }

QString FieldGridModel::widestText(int column) const {
  QString widest;
  const auto& r = rows();
  for (std::size_t i = 0; i < r.size() && i < kMeasuredRows; ++i) {
    // View columns are shifted by the number column, so view column 1 is field 0.
    QString text = shown(r[i][static_cast<std::size_t>(column - 1)]);
    if (text.size() > widest.size()) widest = text;
  }
  // The type-choice heading also counts, so a column of short values still fits its choice label.
  if (typeGrid_ && column >= 1 && column <= model_.fieldColumns()) {
    QString choice = QString::fromStdString(model_.typeChoice(column));
    if (choice.size() > widest.size()) widest = choice;
  }
  return widest;
}

QVariant FieldGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  int row = index.row(), column = index.column();
  bool heading = column == 0 || (typeGrid_ && row == 0);
  switch (role) {
    case Qt::DisplayRole: {
      // In the type grid view row 0 is the heading, so dataRow is -1 there and view row 1 is data
      // row 0.
      int dataRow = typeGrid_ ? row - 1 : row;
      if (column == 0) {
        // The corner cell stays empty; with firstShownLine 4 the first type-grid row is labelled
        // 5.
        if (dataRow < 0) return {};
        // Page 1 counts its rows from 1; the type grid shows the line numbers of the file.
        return typeGrid_ ? static_cast<int>(model_.firstShownLine()) + dataRow + 1 : dataRow + 1;
      }
      if (dataRow < 0) return QString::fromStdString(model_.typeChoice(column));
      return shown(rows()[static_cast<std::size_t>(dataRow)][static_cast<std::size_t>(column - 1)]);
    }
    case Qt::FontRole: {
      if (!heading) return {};
      QFont bold = QApplication::font();
      bold.setBold(true);
      return bold;
    }
    case Qt::BackgroundRole:
      if (typeGrid_ && column == selected_ && column > 0) return QApplication::palette().brush(QPalette::Highlight);
      return {};
    case Qt::ForegroundRole:
      if (typeGrid_ && column == selected_ && column > 0) return QApplication::palette().brush(QPalette::HighlightedText);
      return QApplication::palette().brush(QPalette::WindowText);
    default: return {};
  }
}

CharacterGridModel::CharacterGridModel(const ImportWizardModel& model, QObject* parent)
    : QAbstractTableModel(parent), model_(model) {}

void CharacterGridModel::reload() {
  beginResetModel();
  cachedRow_ = -1;
  endResetModel();
}

int CharacterGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(model_.shownLineCount()) + 1;
}

int CharacterGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant CharacterGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.column() == 0) return {};
  // The ruler shows column % 10: columns 9, 10 and 11 read 9, 0 and 1.
  if (index.row() == 0) return QString::number(index.column() % 10);
  // Views ask cell by cell along a row, so the last split row is cached; another row replaces it,
  // and reload clears it because the lines may have changed.
  if (index.row() != cachedRow_) {
    cachedRow_ = index.row();
    cachedCharacters_.clear();
    QString line = q(model_.lines()[model_.firstShownLine() + static_cast<std::size_t>(index.row() - 1)]);
    // At most kColumns - 1 characters are kept, one per cell from column 1; cells past a shorter
    // line's end are empty.
    for (int i = 0; i < line.size() && static_cast<int>(cachedCharacters_.size()) < kColumns - 1;) {
      // A surrogate pair stays in one cell so a character outside the basic plane shows whole.
      int n = line.at(i).isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
      cachedCharacters_.push_back(line.mid(i, n));
      i += n;
    }
  }
  std::size_t c = static_cast<std::size_t>(index.column() - 1);
  return c < cachedCharacters_.size() ? QVariant(cachedCharacters_[c]) : QVariant();
}

}  // namespace harvelo::tablekeeper::wizard
