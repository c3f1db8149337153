#pragma once

#include <QString>

#include "platform/commdevice.h"
#include "platform/messagebox.h"

// The selected indexes of the port group's four line-setting boxes; -1 where the box's text
// matches no item.
struct LineChoices {
    int baudIndex = -1;
    int dataBitsIndex = -1;
    int parityIndex = -1;
    int stopBitsIndex = -1;
};

// What opening and closing needs of its front end.
class IPortHost {
public:
    virtual ~IPortHost() = default;
    virtual LineChoices CurrentLineChoices() const = 0;
    // Shows the port's state: the open/close control offers closing while open, else opening.
    virtual void ShowPortState(bool open) = 0;
    // Why the port could not be opened, in the front end's language (English by default).
    virtual QString CauseText(const PortCause& cause) const { return CommErrorText::Worded(cause); }
};

// Bit rates of the port group's "1200".."38400" and the idle gap that ends a package at each.
int BaudForIndex(int index);
int PackageIntervalForIndex(int index);

// The only way the port is opened and closed.
class PortControl {
public:
    PortControl(ICommDevice& device, IMessageBox& box, IPortHost& host)
        : device_(device), box_(box), host_(host) {}

    // Applies the line-setting choices and opens the port; a failure is shown as
    // "错误类型: " + its cause (in the host's words) and leaves the caption alone.
    void OpenPort();
    // Opens as OpenPort does, but returns the failure's message instead of showing it; empty
    // when the port opened.
    QString TryOpenPort();
    // Closes the port. When closing raises, the caption still follows the port's real state
    // and the error goes on to the handler's guard.
    void ClosePort();
    // Closes the port when open, else opens it.
    void Toggle();
    // Closes the port and names the port to open next (empty: no port).
    void ChangePort(const QString& portName);
    // Any of the four line settings changed: closes and opens again with the new settings.
    void LineSettingChanged();

    bool Active() const { return device_.Active(); }

private:
    void ApplyChoices(const LineChoices& choices);

    ICommDevice& device_;
    IMessageBox& box_;
    IPortHost& host_;
};
