/*
 * Builds the structure dialog: three buttons above a read-only five-column grid, filled from a
 * StructureGrid whose first row gives the headers. The constructor shows the structure of the main
 * window's table when one is given. "Öffnen" asks for a file through ChooseFile and shows that
 * table, reusing the main window's open table when it is the same file and otherwise opening a
 * read-only table of its own in ttDruck_, kept until the next open. The structure shown last stays
 * in structure_, which PrintTo writes as Courier lines with a bold heading on every page.
 */
#include "tablekeeper/gui/structure_form.h"

#include <QDate>
#include <algorithm>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace harvelo::tablekeeper::gui {

namespace {

// Designed widths in pixels of the five grid columns, in column order; Fill never makes a column
// narrower than these.
constexpr int kColumnWidths[] = {32, 240, 74, 54, 60};

QFont printerFont(int size, bool bold) {
  QFont font("Courier", size);
  // The style hint and fixed pitch make Qt choose a monospaced font even where no font named
  // Courier exists.
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setBold(bold);
  return font;
}

}  // namespace

TStructureForm::TStructureForm(tables::Table* table, QWidget* parent) : QDialog(parent), mainTable_(table) {
  setObjectName("Form1");
  setWindowTitle("Datenbank Struktur");
  resize(503, 478);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* top = new QWidget(this);
  top->setFixedHeight(60);
  auto* buttons = new QHBoxLayout(top);
  open_ = new QPushButton("Öffnen", top);
  open_->setObjectName("Open_btn");
  open_->setToolTip("Eine Datei öffnen");
  print_ = new QPushButton("Drucken", top);
  print_->setObjectName("Print_btn");
  print_->setToolTip("Struktur ausdrucken");
  close_ = new QPushButton("Schließen", top);
  close_->setObjectName("CLose_btn");
  close_->setToolTip("Datenbank Struktur verlassen");
  buttons->addWidget(open_);
  buttons->addWidget(print_);
  buttons->addWidget(close_);
  buttons->addStretch();
  layout->addWidget(top);

  grid_ = new QTableWidget(this);
  grid_->setObjectName("StringGrid1");
  grid_->setColumnCount(5);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(18);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(grid_);

  connect(open_, &QPushButton::clicked, this, [this] { Open_btnClick(); });
  connect(print_, &QPushButton::clicked, this, [this] { Print_btnClick(); });
  connect(close_, &QPushButton::clicked, this, &QDialog::close);

  ChooseFile = [this]() -> std::optional<std::filesystem::path> {
    QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Tabelle öffnen"), QString(),
                                                "dBase (*.dbf *.DBF);;Paradox (*.db *.DB);;Alle Dateien (*)");
    // A cancelled dialog returns an empty name, which becomes nullopt.
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdString());
  };

  if (table) {
    tableName_ = table->path().string();
    Fill(describeStructure(*table));
  } else {
    // Without a table the grid still gets its header row from the empty structure.
    Fill(emptyStructure());
  }
}

TStructureForm::~TStructureForm() = default;

void TStructureForm::Fill(const StructureGrid& structure) {
  structure_ = structure;
  // Fill needs at least the header row in rows, because front() on an empty vector is undefined.
  const auto& header = structure.rows.front();
  QStringList labels;
  for (const auto& text : header) labels << QString::fromStdString(text);
  grid_->setHorizontalHeaderLabels(labels);
  grid_->clearContents();
  // Data rows follow the header: a structure of 4 rows gives 3 grid rows, with structure row r in
  // grid row r-1.
  grid_->setRowCount(static_cast<int>(structure.rows.size()) - 1);
  // Each data row is read at five indexes, so it must hold at least five cells.
  for (std::size_t r = 1; r < structure.rows.size(); ++r)
    for (int c = 0; c < 5; ++c)
      grid_->setItem(static_cast<int>(r) - 1, c,
                     new QTableWidgetItem(QString::fromStdString(structure.rows[r][static_cast<std::size_t>(c)])));
  // The columns are as wide as designed, or as their longest text where this font needs more.
  for (int c = 0; c < 5; ++c) {
    grid_->resizeColumnToContents(c);
    // Example: content that needs 50 pixels in column 0 gives max(50, 32) = 50; content that needs
    // 20 gives 32.
    grid_->setColumnWidth(c, std::max(grid_->columnWidth(c), kColumnWidths[c]));
  }
}

void TStructureForm::OpenTable(const std::filesystem::path& file) {
  // The previous table of this form is released first, so the form holds at most one open file. If
  // the open below fails, it holds none.
  ttDruck_.reset();
  tableName_ = file.string();
  setWindowTitle(QString::fromStdString("Datenbank Struktur " + tableName_));
  // The title and an empty grid are set before the open, so a failed open shows the new name with
  // no fields rather than the previous table.
  Fill(emptyStructure());
  // The main window's table may be open exclusively there: its structure comes from that open table.
  std::error_code ec;
  // The comparison is by file identity, so different spellings of one file match. If either path
  // cannot be checked, ec is set, the result is false and the table's own open below reports the
  // problem.
  if (mainTable_ && std::filesystem::equivalent(file, mainTable_->path(), ec)) {
    Fill(describeStructure(*mainTable_));
    return;
  }
  // A failure here throws; Open_btnClick passes its message to OnError.
  ttDruck_ = tables::openTable(file, tables::Access::ReadOnly);
  Fill(describeStructure(*ttDruck_));
}

void TStructureForm::Open_btnClick() {
  auto file = ChooseFile ? ChooseFile() : std::nullopt;
  if (!file) return;
  try {
    OpenTable(*file);
  } catch (const std::exception& e) {
    // Without OnError a failure is not shown; the grid stays empty as OpenTable left it.
    if (OnError) OnError(e.what());
  }
}

void TStructureForm::Print_btnClick() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  // A cancelled print dialog prints nothing.
  if (dialog.exec() != QDialog::Accepted) return;
  PrintTo(printer);
}

void TStructureForm::PrintTo(QPrinter& printer) const {
  QPainter painter(&printer);
  const QFont regular = printerFont(10, false);
  const QFont bold = printerFont(12, true);
  const QRect page = painter.viewport();
  const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
  int y = 0;
  int pageNumber = 1;
  // The page that already has its heading; 0 means none yet, so the first line written puts a
  // heading on page 1.
  int headedPage = 0;
  auto lineHeight = [&](const QFont& font) { return QFontMetrics(font, &printer).lineSpacing(); };
  auto write = [&](const QString& text, const QFont& font) {
    // A new page starts only when y > 0, so a line taller than the page still prints on an empty
    // page instead of breaking again and again.
    if (y + lineHeight(font) > page.height() && y > 0) {
      printer.newPage();
      ++pageNumber;
      y = 0;
    }
    if (headedPage != pageNumber) {
      headedPage = pageNumber;
      painter.setFont(bold);
      // drawText's y is the baseline: the heading sits one ascent down, then its descent plus one
      // regular line leave a blank line under it.
      y += QFontMetrics(bold, &printer).ascent();
      painter.drawText(0, y, QString::fromStdString(pageHeading(tableName_, date.toStdString(), pageNumber)));
      y += QFontMetrics(bold, &printer).descent() + lineHeight(regular);  // and an empty line
    }
    painter.setFont(font);
    QFontMetrics metrics(font, &printer);
    painter.drawText(0, y + metrics.ascent(), text);
    y += metrics.lineSpacing();
  };
  for (const auto& line : printLines(structure_))
    write(QString::fromStdString(line.text), line.indexesHeading ? bold : regular);
  painter.end();
}

}  // namespace harvelo::tablekeeper::gui
