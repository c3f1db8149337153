#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <functional>

#include "link/radiolink.h"
#include "link/replies.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"

class QPushButton;

// What the tool's windows beside the main one share (the traffic monitor, the signal window):
// they watch the main window's link and replies, ask for files through its dialogs and say
// failures in its message box.
class ToolWindow : public QWidget {
    Q_OBJECT
  protected:
    ToolWindow(const char* name, RadioLink& link, ReplyDispatcher& dispatcher,
               IFileDialogs& dialogs, IMessageBox& box, QWidget* parent);

    // A button that Enter in another control does not press.
    QPushButton* NewButton(const char* name);
    // Asks for a file with filter and writes what bytesFor gives for its name, under the
    // checked file rules; a file that cannot be written is said in a message in lang.
    void SaveToChosenFile(const QString& filter,
                          const std::function<QByteArray(const QString& file)>& bytesFor, int lang);

    RadioLink& link_;
    ReplyDispatcher& dispatcher_;
    IFileDialogs& dialogs_;
    IMessageBox& box_;
};
