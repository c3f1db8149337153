/*
 * Gives the tool windows their buttons and one path for saving: ask for a name, build the bytes,
 * write them, report a failure.
 */
#include "app/toolwindow.h"

#include <QPushButton>

#include "app/owntexts.h"
#include "platform/checkedfile.h"

ToolWindow::ToolWindow(const char* name, RadioLink& link, ReplyDispatcher& dispatcher,
                       IFileDialogs& dialogs, IMessageBox& box, QWidget* parent)
    : QWidget(parent, Qt::Window),
      link_(link),
      dispatcher_(dispatcher),
      dialogs_(dialogs),
      box_(box) {
    setObjectName(name);
}

QPushButton* ToolWindow::NewButton(const char* name) {
    auto* b = new QPushButton(this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

void ToolWindow::SaveToChosenFile(const QString& filter,
                                  const std::function<QByteArray(const QString& file)>& bytesFor,
                                  int lang) {
    // The bytes are built after the dialog returns, so they show the contents of that moment. An
    // empty name ends quietly, before bytesFor runs.
    const QString file = dialogs_.SaveFileName(filter);
    if (file.isEmpty()) return;
    if (!ReplaceCheckedFile(file, bytesFor(file)).saved)
        box_.Show(OwnText(OWN_SAVE_FAILED, lang).arg(file));
}
