#include "platform/widgets/qtmessagebox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>

void QtMessageBox::Show(const QString& message) {
    if (open_->contains(message)) return;
    const QString text = message;  // the caller's string may not outlive the nested loop
    const std::shared_ptr<QSet<QString>> open = open_;
    open->insert(text);

    // On the heap behind a guard: if the parent goes away during the nested loop, it takes
    // the box with it and exec() returns.
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                        QMessageBox::Ok, parent_);
    const auto cleanup = qScopeGuard([&] {
        delete box.data();
        open->remove(text);
    });
    box->exec();
}
