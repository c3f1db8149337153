/*
 * Runs the real save and open dialogs of QtFileDialogs and checks both the name they return and
 * how the dialog was set up. A dialog call blocks until the dialog closes, so each test first
 * creates a DialogDriver with a Choose action, then makes the call, and afterwards reads what was
 * recorded in SeenDialog. The translation of filter texts is tested apart, without a dialog.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "platform/widgets/qtfiledialogs.h"
#include "tests/dialogdriver.h"

namespace {

// Filters are pairs of a label and its patterns, all separated by a bar, with a semicolon between
// several patterns of one label.
const QString kSaveFilter = QStringLiteral("*.ini|*.ini");
const QString kOpenFilter = QStringLiteral("*.ini|*.ini|所有文件|*.*");

}  // namespace

class PlatformFileDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void toQtFilter_data();
    void toQtFilter();
    void saveUsesExistingFileWithoutAsking();
    void saveKeepsNameWithoutExtension();
    void openAcceptsFileThatIsNotThere();
    void severalDialogsInARow();
    void cancelGivesEmptyName_data();
    void cancelGivesEmptyName();

  private:
    // Shared by the tests and removed with the test object. Each test uses file names of its own,
    // so a file left by one does not change another's result.
    QTemporaryDir dir_;
};

// Each pair becomes "label (patterns)", with blanks between patterns and two semicolons between
// pairs.
void PlatformFileDialogTest::toQtFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qtFilter");
    QTest::newRow("save dialog") << kSaveFilter << "*.ini (*.ini)";
    // *.* has to become *, because Qt would take it literally and hide names without a dot.
    QTest::newRow("open dialog") << kOpenFilter << "*.ini (*.ini);;所有文件 (*)";
    QTest::newRow("several patterns") << "Text|*.txt;*.log"
                                      << "Text (*.txt *.log)";
    QTest::newRow("all files among patterns") << "Any|*.ini;*.*"
                                              << "Any (*.ini *)";
    // Only a pattern that is exactly *.* is replaced, not one that merely begins with it.
    QTest::newRow("dotted pattern kept") << "Backup|*.*.bak"
                                         << "Backup (*.*.bak)";
    QTest::newRow("empty") << ""
                           << "";
}

void PlatformFileDialogTest::toQtFilter() {
    QFETCH(QString, filter);
    QFETCH(QString, qtFilter);
    QCOMPARE(QtFileDialogs::ToQtFilter(filter), qtFilter);
}

void PlatformFileDialogTest::saveUsesExistingFileWithoutAsking() {
    QVERIFY(dir_.isValid());
    const QString path = dir_.filePath(QStringLiteral("table.ini"));
    QFile existing(path);
    // Opening for writing creates the empty file, so the name chosen below is already taken.
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();

    // Declared before the driver because the action holds on to it; it must live as long as the
    // driver does.
    SeenDialog seen;
    DialogDriver driver(Choose(path, seen));
    QtFileDialogs dialogs;
    const QString chosen = dialogs.SaveFileName(kSaveFilter);
    // Checked before the name, so a dialog that did not close as planned is reported as such.
    QCOMPARE(driver.LeftOpen(), 0);
    QCOMPARE(chosen, path);
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
    QVERIFY(!seen.confirmsOverwrite);
    QCOMPARE(seen.nameFilters, QStringList{QStringLiteral("*.ini (*.ini)")});
    // The type list shows the label alone, while nameFilters above holds the label with its
    // patterns.
    QCOMPARE(seen.typeEntries, QStringList{QStringLiteral("*.ini")});
    QCOMPARE(seen.defaultSuffix, QString());
}

// The filter is *.ini, yet "table" must come back as typed and not as "table.ini".
void PlatformFileDialogTest::saveKeepsNameWithoutExtension() {
    QVERIFY(dir_.isValid());
    const QString path = dir_.filePath(QStringLiteral("table"));
    SeenDialog seen;
    DialogDriver driver(Choose(path, seen));
    QtFileDialogs dialogs;
    QCOMPARE(dialogs.SaveFileName(kSaveFilter), path);
    QCOMPARE(driver.LeftOpen(), 0);
}

void PlatformFileDialogTest::openAcceptsFileThatIsNotThere() {
    QVERIFY(dir_.isValid());
    const QString path = dir_.filePath(QStringLiteral("missing.ini"));
    // Makes sure the name is really free; otherwise the test would prove nothing.
    QVERIFY(!QFile::exists(path));
    SeenDialog seen;
    DialogDriver driver(Choose(path, seen));
    QtFileDialogs dialogs;
    const QString chosen = dialogs.OpenFileName(kOpenFilter);
    QCOMPARE(driver.LeftOpen(), 0);
    QCOMPARE(chosen, path);
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptOpen);
    // With ExistingFile instead, Qt would refuse the missing name and keep the dialog open.
    QCOMPARE(seen.fileMode, QFileDialog::AnyFile);
    QCOMPARE(seen.nameFilters,
             (QStringList{QStringLiteral("*.ini (*.ini)"), QStringLiteral("所有文件 (*)")}));
    QCOMPARE(seen.typeEntries, (QStringList{QStringLiteral("*.ini"), QStringLiteral("所有文件")}));
    QCOMPARE(seen.defaultSuffix, QString());
}

// Each dialog after the first opens with its focus already in place; a name typed into any
// of them is the name chosen.
void PlatformFileDialogTest::severalDialogsInARow() {
    QVERIFY(dir_.isValid());
    struct Step {
        bool save;
        const char* name;
    };
    // Mixes both kinds of dialog, and names with and without an extension, to catch anything one
    // dialog leaves behind for the next.
    const Step steps[] = {{true, "first"},     {true, "second"}, {false, "third.ini"},
                          {true, "fourth.ini"}, {false, "fifth"}, {true, "sixth"}};
    // One object serves all the steps, while the record and the driver are new for each.
    QtFileDialogs dialogs;
    for (const Step& step : steps) {
        const QString path = dir_.filePath(QString::fromLatin1(step.name));
        SeenDialog seen;
        DialogDriver driver(Choose(path, seen));
        const QString chosen =
            step.save ? dialogs.SaveFileName(kSaveFilter) : dialogs.OpenFileName(kOpenFilter);
        QCOMPARE(driver.LeftOpen(), 0);
        QCOMPARE(chosen, path);
    }
}

void PlatformFileDialogTest::cancelGivesEmptyName_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("save") << true;
    QTest::newRow("open") << false;
}

void PlatformFileDialogTest::cancelGivesEmptyName() {
    QFETCH(bool, save);
    SeenDialog seen;
    // The empty path makes the action cancel the dialog instead of typing a name.
    DialogDriver driver(Choose(QString(), seen));
    QtFileDialogs dialogs;
    const QString chosen =
        save ? dialogs.SaveFileName(kSaveFilter) : dialogs.OpenFileName(kOpenFilter);
    QCOMPARE(driver.LeftOpen(), 0);
    QVERIFY(chosen.isEmpty());
}

// Creates a full QApplication, which widgets such as QFileDialog need.
QTEST_MAIN(PlatformFileDialogTest)
#include "platform_filedialog.moc"
