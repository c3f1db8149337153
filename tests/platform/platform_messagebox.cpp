/*
 * Tests the modal message box and the Guarded wrapper that turns escaping exceptions into
 * messages. Show blocks in a nested event loop, so each box test first arms WhenBoxShows, then
 * calls Show, and the armed action inspects and closes the box from inside that loop. Results
 * travel back through captured locals, which stay alive because Show returns only after the box is
 * gone. A Watchdog ends a stuck loop, and the Guarded tests use RecordingBox in place of a window.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/handler.h"
#include "platform/widgets/qtmessagebox.h"

namespace {

// Waits on real timers for the active modal widget to be a message box with the given text,
// then hands it to the action. The test that arms it runs Show, whose nested loop drives this.
void WhenBoxShows(const QString& text, std::function<void(QMessageBox*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The lambda copies text and action, so both outlive the call to WhenBoxShows, which returns
    // before any box exists.
    QObject::connect(timer, &QTimer::timeout, [timer, text, action] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Keeps polling until the right box is on top. With two boxes nested, the text tells the
        // timer for the second from the one for the first.
        if (!box || !box->isVisible() || box->text() != text) return;
        // Stopped before the action runs, because an action may call Show and enter another event
        // loop, where a live timer would fire again for the same box.
        timer->stop();
        // Deletion is deferred since this code runs inside a lambda owned by the timer's
        // connection; deleting at once would destroy the lambda while it executes.
        timer->deleteLater();
        action(box);
    });
    timer->start();
}

void ClickOk(QMessageBox* box) {
    box->button(QMessageBox::Ok)->click();
}

QList<QMessageBox*> VisibleBoxes() {
    QList<QMessageBox*> boxes;
    // A dialog with a parent is still a window of its own, so boxes opened with a parent are found
    // here too.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) boxes << box;
    return boxes;
}

// Closes every box left open after a few seconds, so a fault fails the test instead of
// hanging it.
class Watchdog {
  public:
    Watchdog() {
        timer_.setSingleShot(true);
        // The lambda uses this without a context object; timer_ is a member, so the connection
        // ends with the Watchdog.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            fired_ = true;
            // Closing the boxes lets the blocked Show calls return, after which the test sees
            // Fired() and fails.
            for (QMessageBox* box : VisibleBoxes()) box->done(0);
        });
        timer_.start(5000);
    }
    bool Fired() const { return fired_; }

  private:
    QTimer timer_;
    bool fired_ = false;
};

// Stands in for the real box in the Guarded tests: it keeps the texts in call order and returns at
// once.
class RecordingBox : public IMessageBox {
  public:
    void Show(const QString& text) override { texts << text; }
    QStringList texts;
};

}  // namespace

class PlatformMessageBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void showsModalBoxWithOkAndWaits();
    void sameTextIsNotShownTwiceWhileOpen();
    void otherTextOpensSecondBox();
    void sameTextShowsAgainAfterClose();
    void parentDestroyedWhileOpen();
    void guardedShowsEscapingException_data();
    void guardedShowsEscapingException();
    void guardedPassesArgumentsAndStaysQuiet();
    void guardedStopsExceptionAtSignal();
};

void PlatformMessageBoxTest::showsModalBoxWithOkAndWaits() {
    Watchdog watchdog;
    QWidget parent;
    QtMessageBox messages(&parent);
    const QString text = QStringLiteral("请打开串口");
    bool seen = false;
    int ticksWhileOpen = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticksWhileOpen; });
    ticker.start(10);
    WhenBoxShows(text, [&](QMessageBox* box) {
        seen = true;
        // A failed check returns from this lambda only, before the click is scheduled; the box
        // then stays open until the Watchdog closes it.
        QVERIFY(box->isModal());
        QCOMPARE(box->parentWidget(), &parent);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(messages.IsOpen(text));
        // Let other timers run while the box is open: the nested loop must keep going.
        QTimer::singleShot(100, box, [box] { ClickOk(box); });
    });
    QElapsedTimer clock;
    clock.start();
    messages.Show(text);
    QVERIFY(!watchdog.Fired());
    QVERIFY(seen);
    // The click comes 100 ms after the box is seen. The bound is 90 to leave room for timer
    // inaccuracy.
    QVERIFY(clock.elapsed() >= 90);
    // A 10 ms ticker could fire about ten times in that span; three are enough to prove that other
    // timers ran, even on a slow machine.
    QVERIFY2(ticksWhileOpen >= 3, qPrintable(QString::number(ticksWhileOpen)));
    QVERIFY(!messages.IsOpen(text));
    QVERIFY(VisibleBoxes().isEmpty());
}

void PlatformMessageBoxTest::sameTextIsNotShownTwiceWhileOpen() {
    Watchdog watchdog;
    QtMessageBox messages;
    const QString text = QStringLiteral("'x' is not a valid integer value");
    // Starts at -1 so that an action that never ran cannot pass for a count.
    int boxesDuringRepeat = -1;
    bool repeatReturned = false;
    WhenBoxShows(text, [&](QMessageBox* box) {
        // A second Show of the same text returns at once; were it to open a box, the
        // watchdog would close it and the count below would show it.
        messages.Show(text);
        repeatReturned = true;
        boxesDuringRepeat = VisibleBoxes().size();
        ClickOk(box);
    });
    messages.Show(text);
    QVERIFY(!watchdog.Fired());
    QVERIFY(repeatReturned);
    QCOMPARE(boxesDuringRepeat, 1);
    QVERIFY(!messages.IsOpen(text));
}

void PlatformMessageBoxTest::otherTextOpensSecondBox() {
    Watchdog watchdog;
    QtMessageBox messages;
    const QString first = QStringLiteral("第1信道发射频率超出允许范围！");
    const QString second = QStringLiteral("第1信道接收频率超出允许范围！");
    int boxesWithBoth = 0;
    bool bothOpen = false;
    bool firstOpenAfterSecond = false;
    WhenBoxShows(first, [&](QMessageBox* firstBox) {
        // Armed inside the first action, so the second box opens from within the first one's loop.
        // The second must close and its Show return before the first is clicked.
        WhenBoxShows(second, [&](QMessageBox* secondBox) {
            boxesWithBoth = VisibleBoxes().size();
            bothOpen = messages.IsOpen(first) && messages.IsOpen(second);
            ClickOk(secondBox);
        });
        messages.Show(second);
        // Closing the second box must release its own text and leave the first registered as open.
        firstOpenAfterSecond = messages.IsOpen(first) && !messages.IsOpen(second);
        ClickOk(firstBox);
    });
    messages.Show(first);
    QVERIFY(!watchdog.Fired());
    QCOMPARE(boxesWithBoth, 2);
    QVERIFY(bothOpen);
    QVERIFY(firstOpenAfterSecond);
    QVERIFY(!messages.IsOpen(first));
}

void PlatformMessageBoxTest::sameTextShowsAgainAfterClose() {
    Watchdog watchdog;
    QtMessageBox messages;
    const QString text = QStringLiteral("检测失败");
    int opened = 0;
    // The second round opens a box only if closing the first one released the text; otherwise
    // opened would stay at 1.
    for (int i = 0; i < 2; ++i) {
        WhenBoxShows(text, [&](QMessageBox* box) {
            ++opened;
            ClickOk(box);
        });
        messages.Show(text);
    }
    QVERIFY(!watchdog.Fired());
    QCOMPARE(opened, 2);
}

void PlatformMessageBoxTest::parentDestroyedWhileOpen() {
    Watchdog watchdog;
    // On the heap because the action deletes it while Show is still running; a stack widget would
    // be destroyed a second time at scope end.
    auto* parent = new QWidget;
    QtMessageBox messages(parent);
    const QString text = QStringLiteral("Unable to write to x.ini");
    // Becomes null when the box is destroyed, which proves that the box went with its parent
    // without touching a dangling pointer.
    QPointer<QMessageBox> shown;
    WhenBoxShows(text, [&](QMessageBox* box) {
        shown = box;
        delete parent;  // takes the box with it
    });
    messages.Show(text);
    QVERIFY(!watchdog.Fired());
    QVERIFY(shown.isNull());
    QVERIFY(!messages.IsOpen(text));
}

void PlatformMessageBoxTest::guardedShowsEscapingException_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("conversion error") << 0 << QStringLiteral("'G1' is not a valid integer value");
    QTest::newRow("own error in Chinese") << 1 << QStringLiteral("错误类型: 设备不存在");
    QTest::newRow("standard exception") << 2 << QStringLiteral("bad thing");
    // A thrown int carries no text, so the handler is expected to call Show once with an empty
    // string.
    QTest::newRow("not an exception class") << 3 << QString();
}

void PlatformMessageBoxTest::guardedShowsEscapingException() {
    QFETCH(int, kind);
    QFETCH(QString, shown);
    RecordingBox box;
    bool restRan = false;
    auto handler = Guarded(box, [&] {
        switch (kind) {
            case 0:
                throw EConvertError(QStringLiteral("'G1' is not a valid integer value"));
            case 1:
                throw ECommError(QStringLiteral("错误类型: 设备不存在"));
            case 2:
                throw std::runtime_error("bad thing");
            default:
                throw 42;
        }
        // Stays unreached because each case throws; restRan shows that the handler abandons the
        // body instead of resuming it.
        restRan = true;
    });
    handler();  // must not throw
    QCOMPARE(box.texts, QStringList{shown});
    QVERIFY(!restRan);
}

void PlatformMessageBoxTest::guardedPassesArgumentsAndStaysQuiet() {
    RecordingBox box;
    int got = 0;
    auto handler = Guarded(box, [&](int value) { got = value; });
    handler(7);
    QCOMPARE(got, 7);
    QVERIFY(box.texts.isEmpty());
}

void PlatformMessageBoxTest::guardedStopsExceptionAtSignal() {
    RecordingBox box;
    QObject sender;
    int calls = 0;
    // Qt does not support exceptions that leave a slot, so Guarded has to catch them before they
    // reach the signal's emitter. The second name change shows that the connection still works
    // after the first throw.
    connect(&sender, &QObject::objectNameChanged, &sender, Guarded(box, [&](const QString& name) {
        ++calls;
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(name));
    }));
    sender.setObjectName(QStringLiteral("Edit1"));
    sender.setObjectName(QStringLiteral("Edit4"));
    QCOMPARE(calls, 2);
    QCOMPARE(box.texts, (QStringList{QStringLiteral("'Edit1' is not a valid integer value"),
                                     QStringLiteral("'Edit4' is not a valid integer value")}));
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(PlatformMessageBoxTest)
#include "platform_messagebox.moc"
