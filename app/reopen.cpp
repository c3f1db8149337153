#include "app/reopen.h"

#include <QDir>
#include <QFileInfo>
#ifdef Q_OS_WIN
#include <QSerialPortInfo>
#endif

#include "app/answerwatch.h"
#include "app/mainwindow.h"
#include "app/owntexts.h"
#include "platform/portinfo.h"

namespace {
QString DevicePath(const QString& port, const DeviceIdentity::Folders& folders) {
    return port.contains(u'/') ? port : folders.devices + u'/' + port;
}

// The link in folder that leads to the device at devicePath, or empty.
QString LinkTo(const QString& folder, const QString& devicePath) {
    const QString target = QFileInfo(devicePath).canonicalFilePath();
    if (target.isEmpty()) return {};
    const QFileInfoList links = QDir(folder).entryInfoList(QDir::System | QDir::Files);
    for (const QFileInfo& link : links)
        if (link.canonicalFilePath() == target) return link.fileName();
    return {};
}

// The device name a link in folder leads to now, or empty while it leads nowhere.
QString DeviceBehind(const QString& folder, const QString& link) {
    const QString target = QFileInfo(folder + u'/' + link).canonicalFilePath();
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}
}  // namespace

DeviceIdentity DeviceIdentity::Of(const QString& port, const Folders& folders) {
    if (port.isEmpty()) return {};
    if (TCommSerialPortInfo::SimulatedPortNames().contains(port)) return {Simulated, port, folders};
    const QString path = DevicePath(port, folders);
    if (const QString id = LinkTo(folders.byId, path); !id.isEmpty()) return {ById, id, folders};
    if (const QString slot = LinkTo(folders.byPath, path); !slot.isEmpty())
        return {ByPath, slot, folders};
    return {DeviceName, port, folders};
}

QString DeviceIdentity::PortNow() const {
    switch (kind) {
        case Simulated:
            return TCommSerialPortInfo::SimulatedPortNames().contains(key) ? key : QString();
        case ById:
            return DeviceBehind(folders.byId, key);
        case ByPath:
            return DeviceBehind(folders.byPath, key);
        case DeviceName:
#ifdef Q_OS_WIN
            // No device files there: the system's list of ports says whether it is back.
            for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
                if (info.portName() == key) return key;
            return {};
#else
            return QFileInfo::exists(DevicePath(key, folders)) ? key : QString();
#endif
        case Unknown:
            break;
    }
    return {};
}

PortReopener::PortReopener(ICommDevice& device, PortControl& port, IReopenHost& host,
                           DeviceIdentity::Folders folders)
    : device_(device), port_(port), host_(host), folders_(std::move(folders)) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &PortReopener::Look);
    connect(&device_, &ICommDevice::DeviceLost, this, &PortReopener::DeviceLost);
}

void PortReopener::PortOpened() {
    poll_.stop();
    portName_ = device_.PortNo();
    identity_ = DeviceIdentity::Of(portName_, folders_);
}

void PortReopener::DeviceLost() {
    if (identity_.kind == DeviceIdentity::Unknown || portName_ != device_.PortNo()) return;
    seenGone_ = identity_.PortNow().isEmpty();
    poll_.start();
}

void PortReopener::Look() {
    // The user has opened a port, or chosen another one, meanwhile.
    if (device_.Active() || device_.PortNo() != portName_) {
        poll_.stop();
        return;
    }
    if (!host_.ReopenWanted()) return;
    const QString now = identity_.PortNow();
    if (now.isEmpty()) {
        seenGone_ = true;
        return;
    }
    if (!seenGone_) return;  // not gone yet: the loss was the line's, not the device's
    if (now != portName_) {
        host_.SelectPort(now);
        portName_ = now;
        if (device_.PortNo() != now) return;  // the window would not take it
    }
    if (!port_.TryOpenPort().isEmpty()) return;  // tried again on the next look
    poll_.stop();
    host_.ShowReopened();
}

bool WindowReopenHost::ReopenWanted() const {
    return form_.ReopenItem->isChecked();
}

void WindowReopenHost::SelectPort(const QString& port) {
    form_.ComboBox1DropDown();  // the list as it is now
    const int index = form_.ComboBox1->findText(port);
    if (index >= 0)
        form_.ComboBox1->setCurrentIndex(index);
    else
        form_.ComboBox1->setEditText(port);
    form_.ComboBox1Change();
}

void WindowReopenHost::ShowReopened() {
    QLabel* panel = form_.StatusPanels[0];
    panel->setText(OwnText(OWN_REOPENED, form_.LangIndex));
    panel->setToolTip(
        OwnText(OWN_REOPENED_TIP, form_.LangIndex)
            .arg(form_.QzCommDevice1().PortNo(), LineSettingsText(form_.QzCommDevice1())));
}
