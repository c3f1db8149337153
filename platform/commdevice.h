#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

#include "platform/openerror.h"

enum TParity { ptNoParity, ptOddParity, ptEvenParity };
enum TStopBits { sbOneStopBit, sbTwoStopBit };

// Bits of the package event's notify type.
constexpr int EV_PACKAGE = 0x01;     // a package has been queued
constexpr int EV_LINE_ERROR = 0x80;  // framing, parity or overrun error, or a break

// The serial device the window talks through. Received bytes are cut into packages that end
// PackageInterval ms after their last byte; Package(notifyType) is emitted on the GUI thread.
// Tests use an in-memory device; the program uses TQzCommDevice (qzcommdevice.h).
class ICommDevice : public QObject {
    Q_OBJECT
public:
    static constexpr int PackageSize = 4096;  // longest package; further bytes of a run dropped
    static constexpr int QueueSize = 16;      // packages held, and writes pending, at most

    using QObject::QObject;

    // Open state. SetActive(true) opens PortNo with the current settings and throws ECommError
    // with a short cause when it cannot; SetActive(false) closes and drops undelivered packages.
    virtual bool Active() const = 0;
    virtual void SetActive(bool active) = 0;

    // Writing a line setting or the port while open closes the port first.
    QString PortNo() const { return portNo_; }
    void SetPortNo(const QString& name) { CloseForChange(); portNo_ = name; }
    int Baud() const { return baud_; }
    void SetBaud(int baud) { CloseForChange(); baud_ = baud; }
    int ByteSize() const { return byteSize_; }
    void SetByteSize(int bits) { CloseForChange(); byteSize_ = bits; }
    TParity Parity() const { return parity_; }
    void SetParity(TParity p) { CloseForChange(); parity_ = p; }
    TStopBits StopBits() const { return stopBits_; }
    void SetStopBits(TStopBits s) { CloseForChange(); stopBits_ = s; }
    int PackageInterval() const { return packageInterval_; }
    void SetPackageInterval(int ms) { packageInterval_ = ms; }

    // Copies count bytes and queues them for sending; never blocks. Returns count, or 0 when
    // the port is closed, count is above PackageSize or QueueSize writes are pending.
    virtual int WritePackage(const uint8_t* data, int count) = 0;
    // Removes the oldest package and copies at most size bytes of it; 0 when none waits.
    virtual int ReadPackage(uint8_t* buffer, int size) = 0;
    // Waits at most timeoutMs for the bytes written to leave: a last frame before the port is
    // closed (closing drops what is still queued). A device that writes at once has none.
    virtual void Drain(int /*timeoutMs*/) {}

signals:
    void Package(int notifyType);
    void CommNotify(int notifyType);
    // The device went away or failed while open; the port has been closed.
    void DeviceLost(const PortCause& cause);

private:
    void CloseForChange() {
        if (Active()) SetActive(false);
    }

    QString portNo_;
    int baud_ = 9600;
    int byteSize_ = 8;
    TParity parity_ = ptNoParity;
    TStopBits stopBits_ = sbOneStopBit;
    int packageInterval_ = 50;
};
