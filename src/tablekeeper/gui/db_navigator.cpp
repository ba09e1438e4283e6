/*
 * Builds a row of eight tool buttons, one per Button value, and reports each click through OnClick
 * with that button's value. SetEnabled lets the owner switch each button on or off.
 */
#include "tablekeeper/gui/db_navigator.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace harvelo::tablekeeper::gui {

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
  setObjectName("DBNavigator1");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  struct Spec {
    const char* glyph;
    const char* hint;
  };
  // The order of specs must follow the Button enum, because index i is cast to Button when its
  // button is clicked.
  const Spec specs[kButtonCount] = {
      {"|◀", "Erster Datensatz"},   {"◀", "Vorheriger Datensatz"}, {"▶", "Nächster Datensatz"},
      {"▶|", "Letzter Datensatz"}, {"+", "Datensatz einfügen"},   {"−", "Datensatz löschen"},
      {"✓", "Änderungen speichern"}, {"✗", "Änderungen verwerfen"}};
  for (int i = 0; i < kButtonCount; ++i) {
    auto* b = new QToolButton(this);
    b->setText(QString::fromUtf8(specs[i].glyph));
    b->setToolTip(QString::fromUtf8(specs[i].hint));
    b->setMinimumWidth(28);
    b->setAutoRaise(false);
    layout->addWidget(b);
    buttons_[i] = b;
    connect(b, &QToolButton::clicked, this, [this, i] {
      // With no OnClick set, a click does nothing.
      if (OnClick) OnClick(static_cast<Button>(i));
    });
  }
}

void DBNavigator::SetEnabled(Button b, bool enabled) { buttons_[b]->setEnabled(enabled); }

}  // namespace harvelo::tablekeeper::gui
