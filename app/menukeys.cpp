/*
 * Two routes lead to the menu bar: an F10 shortcut, and an application-wide event filter that
 * follows Alt from press to release in one flag. Both end in OpenMenuBar, and the filter only
 * observes, so events still reach their widgets.
 */
#include "app/menukeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>

MenuKeys::MenuKeys(QMainWindow& window, QAction& openItem, QAction& saveItem)
    : QObject(&window), window_(window) {
    openItem.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    saveItem.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &window);
    connect(f10, &QShortcut::activated, this, &MenuKeys::OpenMenuBar);
    // Alt goes to whichever widget has the focus, so it is watched on its way there.
    qApp->installEventFilter(this);
}

bool MenuKeys::eventFilter(QObject* watched, QEvent* event) {
    // Each event reaches the window system's window first, then the widget; only the widget's
    // delivery counts.
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Repeats of a held Alt must not count: Alt down sets the flag, a click clears it, and
            // a repeat would set it again.
            if (!key->isAutoRepeat()) altAlone_ = key->key() == Qt::Key_Alt;
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Alt || key->isAutoRepeat() || !altAlone_) break;
            // Cleared before acting, because an unaccepted release is passed on to the parent
            // widget and comes through here again.
            altAlone_ = false;
            if (widget->window() == &window_ && !QApplication::activePopupWidget()) OpenMenuBar();
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            altAlone_ = false;
            break;
        default:
            break;
    }
    return false;
}

void MenuKeys::OpenMenuBar() {
    QMenuBar* bar = window_.menuBar();
    const QList<QAction*> menus = bar->actions();
    // A menu bar without menus has no first action to take.
    if (!menus.isEmpty()) bar->setActiveAction(menus.first());
}
