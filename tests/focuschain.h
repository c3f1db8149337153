#pragma once

// The Tab key's way round a shown window, walked with real key events, and the controls a
// person would expect it to reach.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <algorithm>

// The controls of window a person works with: shown, enabled, and taking input. A drop-down's
// own edit is part of the drop-down, a scroll bar part of what it scrolls, and a table's header
// is worked with the mouse.
inline QList<QWidget*> ShownControls(QWidget* window) {
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisible() || !w->isEnabled()) continue;
        if (qobject_cast<QScrollBar*>(w) || qobject_cast<QHeaderView*>(w)) continue;
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
            qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTabBar*>(w) ||
            qobject_cast<QAbstractSlider*>(w))
            controls << w;
    }
    return controls;
}

struct FocusWalk {
    QList<QWidget*> reached;  // the focus after each press, in order
    bool cameBack = false;    // the walk came round to where it started
};

// Presses Tab (or Shift+Tab) on the focused widget until the focus is back where it started,
// at most limit times.
inline FocusWalk WalkTheFocus(bool backwards, int limit = 300) {
    FocusWalk walk;
    QWidget* start = QApplication::focusWidget();
    for (int press = 0; start && press < limit && !walk.cameBack; ++press) {
        QWidget* focus = QApplication::focusWidget();
        if (backwards)
            QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(focus, Qt::Key_Tab);
        walk.reached << QApplication::focusWidget();
        walk.cameBack = QApplication::focusWidget() == start;
    }
    return walk;
}

inline QString NameOf(const QWidget* w) {
    if (!w) return QStringLiteral("nothing");
    const QString name = w->objectName().isEmpty() ? QString() : w->objectName() + u' ';
    return name + QString::fromLatin1(w->metaObject()->className());
}

// A shown control the walk did not reach, or empty when it reached every one. Tab goes into a
// group of exclusive radio buttons at one of them, and the arrow keys go on to the others.
inline QString Unreached(QWidget* window, const QList<QWidget*>& reached) {
    const auto groupReached = [&](const QRadioButton* radio) {
        return std::any_of(reached.begin(), reached.end(), [&](QWidget* w) {
            const auto* other = qobject_cast<QRadioButton*>(w);
            return other && other->autoExclusive() && other->parentWidget() == radio->parentWidget();
        });
    };
    for (QWidget* control : ShownControls(window)) {
        if (reached.contains(control)) continue;
        const auto* radio = qobject_cast<QRadioButton*>(control);
        if (radio && radio->autoExclusive() && groupReached(radio)) continue;
        return NameOf(control) + " cannot take the focus with Tab";
    }
    return {};
}

// A widget the walk reached that a person cannot see in window, or empty.
inline QString ReachedHidden(QWidget* window, const QList<QWidget*>& reached) {
    for (QWidget* w : reached)
        if (!w || w->window() != window || !w->isVisible()) return NameOf(w) + " is not shown";
    return {};
}
