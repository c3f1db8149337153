#pragma once

// Recorders standing where a front end's message box and message line are.

#include <QString>
#include <QStringList>
#include <functional>

#include "link/radiolink.h"
#include "platform/messagebox.h"

// Records every text shown; OnShow runs while the "box is open" (where the real box runs its
// nested event loop), so a test can deliver events there.
class RecordingBox : public IMessageBox {
  public:
    void Show(const QString& text) override {
        Texts << text;
        if (OnShow) OnShow(text);
    }
    QStringList Texts;
    std::function<void(const QString&)> OnShow;
};

// The front end's side of the send path: the message line, and the port-not-open text.
class RecordingLinkHost : public ILinkHost {
  public:
    void SetMessageLine(const QString& text) override { MessageLine = text; }
    QString PortNotOpenText() const override { return PortNotOpen; }
    QString MessageLine;
    QString PortNotOpen = QStringLiteral("请打开串口");
};
