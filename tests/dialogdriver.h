#pragma once

// A person at a real file dialog: waits for it to be shown and active, then types a path into
// its file name field and presses Enter (or presses Escape), recording what the dialog looked
// like.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace dialogdriver {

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
inline std::function<void(QFileDialog*)> Choose(const QString& path, SeenDialog& seen) {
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

}  // namespace dialogdriver

using dialogdriver::Choose;
using dialogdriver::DialogDriver;
using dialogdriver::SeenDialog;
