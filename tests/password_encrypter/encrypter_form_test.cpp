// The password encrypter's window, and its output read back by the synchronisation program.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <fstream>

#include "common/cipher/password_key_setting.h"
#include "common/cipher/stored_password.h"
#include "engine_job_reader.h"
#include "password_encrypter/encrypter_form.h"
#include "program_copy.h"
#include "temp_dir.h"
#include "test_env.h"

using harvelo::password_encrypter::TForm1;

namespace {

harvelo::TVaroEncryption CipherWithSeed(std::uint8_t seed) {
  harvelo::TVaroEncryption cipher([seed] { return seed; });
  cipher.SetKey(harvelo::storedPasswordKey());
  return cipher;
}

QString Encrypt(TForm1& form, const QString& password) {
  form.Edit2()->setText(password);  // as typed (key clicks carry only Latin-1 letters)
  QTest::mouseClick(form.Button1(), Qt::LeftButton);
  return form.Edit1()->text();
}

}  // namespace

class EncrypterFormTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    qputenv("HARVELO_REGISTRY_MACHINE_DIR", QByteArray::fromStdString((dir_ / "machine").string()));
    qputenv("HARVELO_REGISTRY_USER_DIR", QByteArray::fromStdString((dir_ / "user").string()));
  }

  void designedTexts() {
    TForm1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Harvelo password encrypter"));
    QCOMPARE(form.Button1()->text(), QStringLiteral("Encrypt"));
    QCOMPARE(form.Edit2()->echoMode(), QLineEdit::Password);
    QCOMPARE(form.Edit2()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, form.Edit2()),
             int(QLatin1Char('#').unicode()));
    QVERIFY(!form.Button1()->isEnabled());
    QVERIFY(!form.Edit1()->isReadOnly());
  }

  void screenshot() {
    TForm1 form(CipherWithSeed(3));
    form.show();
    Encrypt(form, QStringLiteral("secret"));
    const QString artifacts = qEnvironmentVariable("HARVELO_TEST_ARTIFACTS", QDir::currentPath());
    QDir().mkpath(artifacts);
    QVERIFY(form.grab().save(artifacts + QStringLiteral("/password-encrypter.png")));
  }

  // Enabled from four characters on, also while typing and deleting; a letter such as "ü" is one character
  // (two bytes of UTF-8), a character outside the BMP one too.
  void encryptNeedsFourCharacters() {
    TForm1 form;
    QTest::keyClicks(form.Edit2(), QStringLiteral("abc"));
    QVERIFY(!form.Button1()->isEnabled());
    QTest::keyClicks(form.Edit2(), QStringLiteral("d"));
    QVERIFY(form.Button1()->isEnabled());
    QTest::keyClick(form.Edit2(), Qt::Key_Backspace);
    QVERIFY(!form.Button1()->isEnabled());
    form.Edit2()->setText(QStringLiteral("\u00e4\u00f6"));  // four bytes, two characters
    QVERIFY(!form.Button1()->isEnabled());
    form.Edit2()->setText(QString::fromUtf8("\xF0\x9F\x94\x91" "ab"));  // three characters, four UTF-16 units
    QVERIFY(!form.Button1()->isEnabled());
    form.Edit2()->setText(QStringLiteral("\u00e4\u00f6\u00fc\u00df"));
    QVERIFY(form.Button1()->isEnabled());
  }

  // Without a display the program ends at once with status 2 and says why: Qt's offscreen platform would wait
  // for ever with a window nobody can see, and a platform chosen in QT_QPA_PLATFORM that cannot reach its
  // display would end it with abort().
  void withoutADisplayItEndsAndSaysWhy() {
    for (const char* platform : {"", "xcb", "wayland;xcb", "offscreen"}) {
      harvelo::test::ProgramCopy copy(harvelo::test::binDir() / "harvelo_password_encrypter");
      if (*platform != '\0') copy.setExtraEnvironment({std::string("QT_QPA_PLATFORM=") + platform});
      const auto finished = copy.run({}, std::chrono::seconds(60));
      QVERIFY2(finished.has_value(), platform);
      QCOMPARE(finished->exitStatus, 2);
      QVERIFY2(finished->errorOutput.find("a display is needed") != std::string::npos, finished->errorOutput.c_str());
      QVERIFY2(finished->errorOutput.find("Reinstalling") == std::string::npos, finished->errorOutput.c_str());
    }
  }

  // One password per run: afterwards the password box and the button stay disabled, whatever is edited.
  void encryptingEndsTheEntry() {
    TForm1 form(CipherWithSeed(7));
    const QString output = Encrypt(form, QStringLiteral("secret"));
    QCOMPARE(output.size(), 18 + 2 * 6);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(output).hasMatch());
    QVERIFY(!form.Button1()->isEnabled());
    QVERIFY(!form.Edit2()->isEnabled());
    QTest::keyClicks(form.Edit1(), QStringLiteral("x"));
    QVERIFY(!form.Button1()->isEnabled());
    QVERIFY(!form.Edit2()->isEnabled());
  }

  // Two runs give different texts (another seed), and harvelo's start-up reads both back to the typed
  // password, non-ASCII letters included.
  void outputDecryptsInTheSynchronisationProgram() {
    const QString typed = QStringLiteral("Gr\u00fc\u00dfe-\u20ac-42");
    TForm1 first(CipherWithSeed(1));
    TForm1 second(CipherWithSeed(2));
    const QString one = Encrypt(first, typed);
    const QString two = Encrypt(second, typed);
    QVERIFY(one != two);
    QCOMPARE(one.size(), 18 + 2 * int(typed.toUtf8().size()));
    for (const QString& stored : {one, two}) {
      const auto jobFile = dir_ / "job.ini";
      std::ofstream(jobFile) << "[Defaults]\r\nDESTINATION_postgres=1\r\nDESTINATION_DBPW=" << stored.toStdString()
                             << "\r\n";
      harvelo::test::EngineJob started(jobFile);
      QVERIFY(started.job().FDestPostgres());
      QCOMPARE(QString::fromStdString(started.job().PSQLDatabase1.password), typed);
    }
  }

 private:
  harvelo::test::TempDir dir_;
};

QTEST_MAIN(EncrypterFormTest)
#include "encrypter_form_test.moc"
