// A short question under a long program title: the box is wide enough for the whole title beside the window
// manager's icon and buttons, not only for its text.
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>

#include "common/widgets/message_box_title.h"

class MessageBoxTitleTest : public QObject {
  Q_OBJECT

 private slots:
  void aShortQuestionKeepsTheWholeTitle() {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("HarveloConfig 1.0.0.0 - /srv/jobs/night.ini"),
                    QStringLiteral("Save before exit?"), QMessageBox::Yes | QMessageBox::No);
    harvelo::widgets::KeepTitleWhole(box);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QFont bold = QApplication::font();
    bold.setBold(true);
    QVERIFY(box.width() >= QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + harvelo::widgets::kTitleBarRoom);
  }
};

QTEST_MAIN(MessageBoxTitleTest)
#include "message_box_title_test.moc"
