#pragma once

#include <QString>

#include "link/radiolink.h"
#include "link/replies.h"
#include "platform/commdevice.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/portinfo.h"

class QWidget;

// A tool window whose libraries the program does not load at start-up (the signal window's Qt
// Charts, the station's record on Qt SQL): its code lives in a module of its own
// ("radiosetup-<name>", next to the program or in the installed module folder), loaded the first
// time the window opens. The module registers its window's factory when it is loaded, by a
// ToolModule::Registration in the window's source; a build that links the window in (the tests)
// has it registered before main. The main window meets the window only through ToolHooks.

// What the main window lends every tool window; a window takes what it needs.
struct ToolServices {
    RadioLink& link;
    ReplyDispatcher& dispatcher;
    IFileDialogs& dialogs;
    IMessageBox& box;
    IPortLister& ports;
    const ICommDevice& mainPort;
};

// What the main window asks of a tool window, whatever its class.
class ToolHooks {
  public:
    virtual ~ToolHooks() = default;
    virtual QWidget* Window() = 0;
    virtual void ApplyLanguage(int lang) = 0;
    virtual void PortChanged(bool /*open*/) {}
    // Whether the window holds port (by any name of its device).
    virtual bool HoldsPort(const QString& /*port*/) const { return false; }
    // Ends the window's work and waits for it, before the program ends.
    virtual void StopAndWait() {}
};

namespace ToolModule {
using Factory = ToolHooks* (*)(const ToolServices& services, QWidget* parent);

// A static object of this type in a tool window's source registers its factory under name.
struct Registration {
    Registration(const char* name, Factory factory);
};

// The factory of the tool window name: registered, else after loading its module. Null with
// the loader's words in error when the module is missing or does not register it.
Factory Find(const QString& name, QString* error);
}  // namespace ToolModule
