#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QTimer>
#include <cstdint>

#include "link/observers.h"
#include "platform/commdevice.h"

// One valid reply as the dispatcher reads it: its code and the parameter bytes it carries
// (one byte for RPL_AIR_RATE, RPL_CHANNEL and RPL_POWER; the channel and 8 frequency bytes, 4
// transmit and 4 receive, for RPL_FREQ; none for RPL_OK, RPL_DETECT and RPL_FREQ_WRITTEN).
struct RadioReply {
    uint8_t code = 0;
    QByteArray params;
    uint8_t Param(int i) const { return i < params.size() ? uint8_t(params.at(i)) : 0; }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(params.constData()); }
};

Q_DECLARE_METATYPE(RadioReply)

// A package as read, before the discard rule (discarded: dropped unparsed), or a line error.
struct ReceivedPackage {
    const uint8_t* bytes;
    int count;
    int notifyType;
    bool discarded;
};

// Reads one package per event and tries a reply at every offset of it. After a line error all
// packages are dropped until a second passes without any event from the device. Each valid
// reply goes to the reply observers as one value; this layer knows none of them (the front end
// wires its controls and activities, a request its wait).
class ReplyDispatcher {
  public:
    static constexpr int ReceiveBufferSize = 1000;
    static constexpr int QuietMs = 1000;

    ReplyDispatcher(ICommDevice& device, QTimer& quietTimer)
        : device_(device), quietTimer_(quietTimer) {}

    // The device's package event: reads the package and hands on each reply in it.
    void OnPackage(int notifyType);
    // The same for a package its caller has read (and perhaps edited) itself.
    void HandlePackage(const uint8_t* buffer, int n, int notifyType);
    void HandleReplyAt(const uint8_t* buffer, int i, int n);
    // The quiet timer: a second without events, so replies are taken again.
    void OnQuietTimeout();

    // Each valid reply of a known code, in the order of the package, to every observer in the
    // order they were added.
    Observers<const RadioReply&>& Replies() { return replies_; }
    // "RSSI:85": a line for every byte received while signal strengths are logged, before the
    // reply that starts at that byte.
    Observers<const QString&>& RssiLines() { return rssiLines_; }
    // Every package read and every line error, before the discard rule: the traffic monitor
    // watches here while it is shown.
    Observers<const ReceivedPackage&>& Received() { return received_; }

    // Packages are dropped after a line error until the line is quiet.
    bool Discarding() const { return discarding_; }
    // Every received byte is logged as a signal-strength line: set by the receive test, never
    // cleared.
    bool LogsRssi() const { return rssiLogging_; }
    void StartRssiLogging() { rssiLogging_ = true; }

  private:
    void Dispatch(const uint8_t* frame, int avail);

    ICommDevice& device_;
    QTimer& quietTimer_;
    Observers<const RadioReply&> replies_;
    Observers<const QString&> rssiLines_;
    Observers<const ReceivedPackage&> received_;
    bool discarding_ = false;
    bool rssiLogging_ = false;
};
