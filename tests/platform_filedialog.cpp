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

namespace {

const QString kSaveFilter = QStringLiteral("*.ini|*.ini");
const QString kOpenFilter = QStringLiteral("*.ini|*.ini|所有文件|*.*");

// Polls on a real timer for the active modal widget to be a shown, active file dialog, then
// acts on it.
// Anything still open after a few seconds (a dialog, or a confirmation it raised) is closed
// and counted, so a fault fails the test instead of hanging it.
class DialogDriver {
  public:
    explicit DialogDriver(std::function<void(QFileDialog*)> action) : action_(std::move(action)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // A person types once the dialog is the active window; the keys go where its
            // focus is. Keys sent before that reach a field without focus, which the dialog
            // treats unlike typing (its name completion then keeps every folder it passed).
            if (!dialog || !dialog->isVisible() || !dialog->isActiveWindow()) return;
            poll_.stop();
            action_(dialog);
        });
        poll_.start(10);
        watchdog_.setSingleShot(true);
        QObject::connect(&watchdog_, &QTimer::timeout, [this] {
            while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++leftOpen_;
                modal->done(QDialog::Rejected);
            }
        });
        watchdog_.start(5000);
    }
    int LeftOpen() const { return leftOpen_; }

  private:
    std::function<void(QFileDialog*)> action_;
    QTimer poll_;
    QTimer watchdog_;
    int leftOpen_ = 0;
};

struct SeenDialog {
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    bool confirmsOverwrite = true;
    QStringList nameFilters;
    QStringList typeEntries;  // what the file type drop-down shows
    QString defaultSuffix = QStringLiteral("unset");
};

// Records what the dialog looks like, then does what a person does: types path into the file
// name field and presses Enter, or presses Escape when path is empty.
std::function<void(QFileDialog*)> Choose(const QString& path, SeenDialog& seen) {
    return [path, &seen](QFileDialog* dialog) {
        seen.acceptMode = dialog->acceptMode();
        seen.fileMode = dialog->fileMode();
        seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        seen.nameFilters = dialog->nameFilters();
        seen.defaultSuffix = dialog->defaultSuffix();
        if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < types->count(); ++i) seen.typeEntries << types->itemText(i);
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QCOMPARE(QApplication::focusWidget(), name);  // the dialog opens with focus on the name
        if (path.isEmpty()) {
            QTest::keyClick(name, Qt::Key_Escape);
            return;
        }
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);  // replace what the field holds
        QTest::keyClicks(name, path);
        // Typing a path may open the name completer's list; Escape closes it, as a person
        // does before Enter.
        if (name->completer() && name->completer()->popup()->isVisible())
            QTest::keyClick(name->completer()->popup(), Qt::Key_Escape);
        QTest::keyClick(name, Qt::Key_Return);
    };
}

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
    QTemporaryDir dir_;
};

void PlatformFileDialogTest::toQtFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qtFilter");
    QTest::newRow("save dialog") << kSaveFilter << "*.ini (*.ini)";
    QTest::newRow("open dialog") << kOpenFilter << "*.ini (*.ini);;所有文件 (*)";
    QTest::newRow("several patterns") << "Text|*.txt;*.log"
                                      << "Text (*.txt *.log)";
    QTest::newRow("all files among patterns") << "Any|*.ini;*.*"
                                              << "Any (*.ini *)";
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
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();

    SeenDialog seen;
    DialogDriver driver(Choose(path, seen));
    QtFileDialogs dialogs;
    const QString chosen = dialogs.SaveFileName(kSaveFilter);
    QCOMPARE(driver.LeftOpen(), 0);
    QCOMPARE(chosen, path);
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
    QVERIFY(!seen.confirmsOverwrite);
    QCOMPARE(seen.nameFilters, QStringList{QStringLiteral("*.ini (*.ini)")});
    QCOMPARE(seen.typeEntries, QStringList{QStringLiteral("*.ini")});
    QCOMPARE(seen.defaultSuffix, QString());
}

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
    QVERIFY(!QFile::exists(path));
    SeenDialog seen;
    DialogDriver driver(Choose(path, seen));
    QtFileDialogs dialogs;
    const QString chosen = dialogs.OpenFileName(kOpenFilter);
    QCOMPARE(driver.LeftOpen(), 0);
    QCOMPARE(chosen, path);
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptOpen);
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
    const Step steps[] = {{true, "first"},     {true, "second"}, {false, "third.ini"},
                          {true, "fourth.ini"}, {false, "fifth"}, {true, "sixth"}};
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
    DialogDriver driver(Choose(QString(), seen));
    QtFileDialogs dialogs;
    const QString chosen =
        save ? dialogs.SaveFileName(kSaveFilter) : dialogs.OpenFileName(kOpenFilter);
    QCOMPARE(driver.LeftOpen(), 0);
    QVERIFY(chosen.isEmpty());
}

QTEST_MAIN(PlatformFileDialogTest)
#include "platform_filedialog.moc"
