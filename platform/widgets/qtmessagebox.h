#pragma once

#include <QSet>
#include <QString>
#include <memory>

#include "platform/messagebox.h"

class QWidget;

// The real box. A text that is already on screen in an open box is not shown a second time,
// so a timer that fails on every tick does not stack boxes.
class QtMessageBox : public IMessageBox {
  public:
    explicit QtMessageBox(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    void Show(const QString& text) override;
    bool IsOpen(const QString& text) const { return open_->contains(text); }

  private:
    QWidget* parent_;
    // Shared with the running Show calls, which may outlive this object: the window that owns
    // it can be destroyed while a box's nested loop runs.
    std::shared_ptr<QSet<QString>> open_ = std::make_shared<QSet<QString>>();
};
