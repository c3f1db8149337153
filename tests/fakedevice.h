#pragma once

// An in-memory serial device: no port, no timers. Writes are recorded; a test queues packages
// and raises the package event itself.

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/commdevice.h"
#include "platform/errors.h"

class FakeCommDevice : public ICommDevice {
  public:
    using ICommDevice::ICommDevice;

    bool Active() const override { return active_; }
    // Opening throws ECommError with OpenCause, or with OpenError, when that is set; closing
    // drops the packages not yet read.
    void SetActive(bool active) override {
        if (active && OpenCause) throw ECommError(*OpenCause);
        if (active && !OpenError.isEmpty()) throw ECommError(OpenError);
        active_ = active;
        if (!active) packages_.clear();
    }

    int WritePackage(const uint8_t* data, int count) override {
        const QByteArray bytes(reinterpret_cast<const char*>(data), std::max(count, 0));
        if (!active_ || count <= 0 || count > PackageSize) {
            RefusedWrites.append(bytes);
            return 0;
        }
        Writes.append(bytes);
        if (OnWrite) OnWrite(bytes);
        return count;
    }

    int ReadPackage(uint8_t* buffer, int size) override {
        if (!active_ || packages_.isEmpty()) return 0;
        const QByteArray package = packages_.takeFirst();
        const int n = std::min<int>(size, package.size());
        std::memcpy(buffer, package.constData(), size_t(n));
        return n;
    }

    // Queues a received package (at most QueueSize wait; longer runs are cut at PackageSize).
    void PushPackage(const QByteArray& package) {
        if (packages_.size() < QueueSize) packages_.append(package.left(PackageSize));
    }
    void EmitPackage(int notifyType = EV_PACKAGE) { emit Package(notifyType); }
    // Queues the package and raises its event, as the real device does when the line goes idle.
    void Deliver(const QByteArray& package) {
        PushPackage(package);
        EmitPackage(EV_PACKAGE);
    }
    int PendingPackages() const { return int(packages_.size()); }

    QList<QByteArray> Writes;         // what went onto the line, in order
    QList<QByteArray> RefusedWrites;  // writes refused (port closed, too long)
    std::function<void(const QByteArray&)> OnWrite;
    QString OpenError;
    std::optional<PortCause> OpenCause;  // a cause of the device's own kind

  private:
    bool active_ = false;
    QList<QByteArray> packages_;
};
