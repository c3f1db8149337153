// The text cursor stops blinking after a while without input and blinks again on the next
// input, measured by the repaints a focused line edit gets.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "app/caretblink.h"

namespace {

constexpr int kTimeoutMs = 1500;

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

int PaintsOver(PaintCounter& counter, int ms) {
    const int before = counter.count;
    QTest::qWait(ms);
    return counter.count - before;
}

struct Window {
    Window() {
        auto* layout = new QVBoxLayout(&widget);
        edit = new QLineEdit(&widget);
        button = new QPushButton("x", &widget);
        layout->addWidget(edit);
        layout->addWidget(button);
        widget.show();
        widget.activateWindow();
        edit->setFocus(Qt::OtherFocusReason);
    }
    QWidget widget;
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
};

}  // namespace

class CaretBlinkTest : public QObject {
    Q_OBJECT
private slots:
    void init() { flashTime_ = QGuiApplication::styleHints()->cursorFlashTime(); }
    void cleanup() { QGuiApplication::styleHints()->setCursorFlashTime(flashTime_); }
    void stopsAfterTimeoutAndResumesOnInput_data();
    void stopsAfterTimeoutAndResumesOnInput();

private:
    int flashTime_ = 0;
};

void CaretBlinkTest::stopsAfterTimeoutAndResumesOnInput_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("key press") << "key";
    QTest::newRow("mouse click into the edit") << "click";
    // As when the window is activated again or a message box closes.
    QTest::newRow("focus comes back to the edit") << "focus";
}

void CaretBlinkTest::stopsAfterTimeoutAndResumesOnInput() {
    QFETCH(QString, input);
    // A blink cycle as on most desktops: the caret toggles every half cycle.
    constexpr int flashTime = 1000;
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.widget));
    auto blink = std::make_unique<CaretBlinkTimeout>(kTimeoutMs);
    PaintCounter paints(w.edit);

    // While someone works in the window the caret blinks: a repaint every half cycle.
    QVERIFY2(PaintsOver(paints, kTimeoutMs - 200) >= 1, "the caret does not blink at all");
    QVERIFY(blink->Blinking());

    // Left alone past the timeout, it stays shown and nothing repaints.
    QTRY_VERIFY_WITH_TIMEOUT(!blink->Blinking(), 1000);
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);
    QCOMPARE(PaintsOver(paints, 2 * flashTime), 0);

    if (input == "key") {
        QTest::keyClick(w.edit, Qt::Key_A);
        QCOMPARE(w.edit->text(), QStringLiteral("a"));
    } else if (input == "click") {
        QTest::mouseClick(w.edit, Qt::LeftButton);
    } else {
        w.button->setFocus(Qt::OtherFocusReason);
        w.edit->setFocus(Qt::ActiveWindowFocusReason);
        QCOMPARE(QApplication::focusWidget(), w.edit);
    }
    QVERIFY(blink->Blinking());
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
    QTest::qWait(50);  // the input's own repaint
    QVERIFY2(PaintsOver(paints, flashTime) >= 1, "the caret does not blink again");

    // Stopped again and then destroyed: the platform's blink comes back.
    QTRY_VERIFY_WITH_TIMEOUT(!blink->Blinking(), kTimeoutMs + 1000);
    blink.reset();
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
}

QTEST_MAIN(CaretBlinkTest)
#include "app_caretblink.moc"
