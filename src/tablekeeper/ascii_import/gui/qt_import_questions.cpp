/*
 * Answers the import's questions with modal message boxes parented to the given widget and passes
 * progress to a callback. Each question pushes an arrow override cursor before its box and
 * restores it afterwards, so whatever cursor the running command set comes back once the box
 * closes.
 */
#include "tablekeeper/ascii_import/gui/qt_import_questions.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace harvelo::tablekeeper::wizard {

QtImportQuestions::QtImportQuestions(QWidget* parent, std::function<void(int)> progress)
    : parent_(parent), progress_(std::move(progress)) {}

MismatchAnswer QtImportQuestions::askTypeMismatch() {
  // The question is asked with the arrow cursor, whatever the command shows meanwhile.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), kTypeMismatchQuestion, QMessageBox::NoButton,
                  parent_);
  box.setObjectName("TypeMismatchQuestion");
  box.addButton(QMessageBox::Ok);
  box.addButton(QMessageBox::Cancel);
  QPushButton* all = box.addButton(QStringLiteral("All"), QMessageBox::YesRole);
  box.exec();
  QApplication::restoreOverrideCursor();
  // The custom "All" button is checked first because standardButton reports no standard value for
  // it; any close other than Ok or All counts as Cancel.
  if (box.clickedButton() == all) return MismatchAnswer::All;
  return box.standardButton(box.clickedButton()) == QMessageBox::Ok ? MismatchAnswer::Ok : MismatchAnswer::Cancel;
}

bool QtImportQuestions::confirmReplace(const std::filesystem::path& table) {
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                  QString::fromStdString("Die Datei " + table.string() + " existiert bereits.\nSoll sie ersetzt werden?"),
                  QMessageBox::Ok | QMessageBox::Cancel, parent_);
  box.setObjectName("ReplaceQuestion");
  // Cancel is the default, so pressing Enter keeps the existing table.
  box.setDefaultButton(QMessageBox::Cancel);
  bool ok = box.exec() == QMessageBox::Ok;
  QApplication::restoreOverrideCursor();
  return ok;
}

void QtImportQuestions::showProgress(int percent) {
  // Without a callback the progress is dropped.
  if (progress_) progress_(percent);
}

}  // namespace harvelo::tablekeeper::wizard
