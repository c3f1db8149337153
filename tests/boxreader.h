#pragma once

// A person in front of the window, for tests that use the real message box: every box that
// opens is read for a moment and dismissed by pressing Return on it, and a click planned for
// "a moment after the first box was dismissed" is sent through the window system, where a
// modal box blocks it as it blocks a person. Runs on its own timer, so it acts inside the
// nested loop of whatever box is open.
//
// A test file that uses it defines QTEST_QPA_MOUSE_HANDLING before including <QTest>, so that
// QTest::mouseClick goes through the window system (and its modality) instead of straight to
// the widget.

#ifndef QTEST_QPA_MOUSE_HANDLING
#error "define QTEST_QPA_MOUSE_HANDLING before including <QTest>: clicks must meet the modal box"
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <utility>

class BoxReader : public QObject {
public:
    static constexpr int ReadMs = 500;      // how long a person looks at a box before OK
    static constexpr int ReactionMs = 300;  // from OK to the next click

    BoxReader() {
        life_.start();
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, this, [this] { Look(); });
        poll_.start();
    }

    static constexpr int GiveUpMs = 10000;  // then Rescue runs, so a trap fails the test

    BoxReader(std::function<void()> rescue) : BoxReader() { rescue_ = std::move(rescue); }

    // After the first box is dismissed, waits ReactionMs and clicks this button once.
    void ClickAfterFirstBox(QPushButton* button) { plannedClick_ = button; }

    QStringList Seen;        // the text of every box, in the order they opened
    int MostOpenAtOnce = 0;  // boxes on screen at the same moment, at most
    int Dismissed = 0;
    bool Clicked = false;

private:
    static QList<QMessageBox*> VisibleBoxes() {
        QList<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) boxes << box;
        return boxes;
    }

    void Look() {
        if (rescue_ && life_.elapsed() > GiveUpMs) std::exchange(rescue_, nullptr)();
        const QList<QMessageBox*> boxes = VisibleBoxes();
        MostOpenAtOnce = std::max(MostOpenAtOnce, int(boxes.size()));
        for (QMessageBox* box : boxes)
            if (!known_.contains(box)) {
                known_.append(box);
                Seen << box->text();
            }
        auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (modal && modal->isVisible()) {
            if (reading_ != modal) {
                reading_ = modal;
                readClock_.start();
            } else if (readClock_.elapsed() >= ReadMs) {
                QTest::keyClick(modal, Qt::Key_Return);
                reading_ = nullptr;
                if (++Dismissed == 1) sinceFirstOk_.start();
            }
        }
        if (plannedClick_ && sinceFirstOk_.isValid() && sinceFirstOk_.elapsed() >= ReactionMs) {
            QPointer<QPushButton> button = plannedClick_;
            plannedClick_ = nullptr;
            Clicked = true;
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    QTimer poll_;
    QElapsedTimer life_;
    std::function<void()> rescue_;  // ends what keeps opening boxes (a test's timers)
    QList<QPointer<QMessageBox>> known_;
    QPointer<QMessageBox> reading_;
    QElapsedTimer readClock_;
    QElapsedTimer sinceFirstOk_;
    QPointer<QPushButton> plannedClick_;
};
