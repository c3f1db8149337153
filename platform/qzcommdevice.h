#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>

#include "platform/commdevice.h"

class QSerialPort;
class QSocketNotifier;

// The real serial device on QSerialPort. Exclusive open, no flow control, DTR and RTS on where
// the device supports them. A package ends PackageInterval ms after the last byte read (a
// single-shot precise timer restarted on every read). While bytes come less than ReadSlice ms
// apart they are read once a slice rather than one wake-up a byte, so the end of such a run
// comes up to ReadSlice ms later than one gap after its last byte. On Linux line errors come
// from the driver's counters (TIOCGICOUNT); a device that vanishes closes the port and emits
// DeviceLost. A simulated radio's name is opened only through a trusted link
// (simulatedports.h).
class TQzCommDevice : public ICommDevice {
    Q_OBJECT
public:
    explicit TQzCommDevice(QObject* parent = nullptr);
    ~TQzCommDevice() override;

    bool Active() const override;
    void SetActive(bool active) override;
    int WritePackage(const uint8_t* data, int count) override;
    int ReadPackage(uint8_t* buffer, int size) override;
    void Drain(int timeoutMs) override;

    // The reader's count of bytes still to come of what it waits for (the rest of a frame whose
    // first bytes are in): while any are awaited, bytes are read as they come rather than in
    // slices, so their end is seen at once. Each read counts down; a closed port awaits none.
    void SetAwaitedBytes(int count);

    // The device path that PortNo names: a path as given, a trusted simulated radio's terminal,
    // or /dev/name.
    static QString DevicePath(const QString& portNo);

    // Where the event loop cannot report a hang-up (not Unix), how often an open port is
    // checked for a device that went away without a word.
    static constexpr int WatchInterval = 200;
    // While bytes come less than this many ms apart the port is read once in each such slice,
    // the slice's bytes in one read. A byte after a quiet line is read at once.
    static constexpr int ReadSlice = 2;
    // How long a port refused by a lock file is tried again before it counts as in use.
    static constexpr int kLockGraceMs = 200;
    static constexpr int kLockRetryMs = 5;

private:
    void Open();
    void OpenPort(const QString& path);
    bool OpenQtPort(const QString& path);
    void ApplySettings();
    void Close();
    void OnReadyRead();
    void Take(const char* bytes, qsizetype count);
    void ReadInSlices();
    void OnReadSliceEnd();
    void OnPackageTimeout();
    void OnBytesWritten(qint64 bytes);
    void OnError(int error);
    void OnWatch();
    void WatchForHangUp();
    void FindPortReadNotifier();
    void OnHangUp();
    void CheckLineErrors();
    bool DeviceGone() const;
    // Runs fn later on the GUI thread, unless the port was closed or reopened meanwhile: keeps
    // the port from being closed inside its own signal.
    void Later(void (TQzCommDevice::*fn)());
    void LoseLater();
    void LoseNow();
    void EmitLineError();
    void Lose(const PortCause& cause);

    std::unique_ptr<QSerialPort> port_;
    QTimer packageTimer_;
    QTimer watchTimer_;
    QTimer readSlice_;
    QPointer<QSocketNotifier> portReadNotifier_;  // QSerialPort's own, resting between slices
    std::chrono::steady_clock::time_point lastRead_;
    int awaitedBytes_ = 0;
    std::unique_ptr<QSocketNotifier> hangUp_;  // the open port's hang-up and error conditions
    QByteArray current_;
    QList<QByteArray> queue_;
    QList<qint64> pendingWrites_;
    QString openPath_;        // the device node actually opened
    quint64 openSerial_ = 0;  // counts opens, so late work for an earlier open is dropped
    bool losing_ = false;
    struct LineCounters;
    std::unique_ptr<LineCounters> counters_;
};
