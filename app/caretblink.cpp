#include "app/caretblink.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::FocusIn:
            return true;
        default:
            return false;
    }
}

}  // namespace

CaretBlinkTimeout::CaretBlinkTimeout(int timeoutMs, QObject* parent)
    : QObject(parent), flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
    if (flashTime_ <= 0) return;  // nothing blinks, nothing to stop
    idle_.setSingleShot(true);
    idle_.setInterval(timeoutMs);
    connect(&idle_, &QTimer::timeout, this, &CaretBlinkTimeout::Stop);
    QCoreApplication::instance()->installEventFilter(this);
    idle_.start();
}

CaretBlinkTimeout::~CaretBlinkTimeout() {
    // The platform's blink comes back for whatever outlives this object.
    if (stopped_) QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

bool CaretBlinkTimeout::eventFilter(QObject* watched, QEvent* event) {
    // Every input event passes here once per object it is delivered to; a restart is cheap.
    if (IsUserInput(event->type())) Resume();
    return QObject::eventFilter(watched, event);
}

void CaretBlinkTimeout::Stop() {
    stopped_ = true;
    // Line edits keep their cursor shown when the cycle becomes 0.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void CaretBlinkTimeout::Resume() {
    if (stopped_) {
        stopped_ = false;
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
    }
    idle_.start();
}
