#pragma once

#include <QString>

// Modal message box with an OK button. The real one runs a nested event loop, so timers and
// serial events go on while it is open.
class IMessageBox {
  public:
    virtual ~IMessageBox() = default;
    virtual void Show(const QString& text) = 0;
};
