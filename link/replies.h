#pragma once

#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "platform/commdevice.h"

// What a valid reply does. The front end wires these to its controls and to the activities
// (detection scan, frequency display, block sequences); this layer knows none of them.
class IReplyEffects {
  public:
    virtual ~IReplyEffects() = default;
    virtual void AddRssiLine(const QString& line) = 0;
    virtual void OkReply() = 0;                      // RPL_OK
    virtual void AirRateReply(uint8_t code) = 0;     // RPL_AIR_RATE
    virtual void ChannelReply(uint8_t channel) = 0;  // RPL_CHANNEL
    virtual void DetectReply() = 0;                  // RPL_DETECT
    virtual void PowerReply(uint8_t level) = 0;      // RPL_POWER
    virtual void FreqWrittenReply() = 0;             // RPL_FREQ_WRITTEN
    // RPL_FREQ: the channel byte and the 8 frequency bytes (4 transmit, 4 receive).
    virtual void FreqReply(uint8_t channel, const uint8_t* frequencyBytes) = 0;
};

// Reads one package per event and tries a reply at every offset of it. After a line error all
// packages are dropped until a second passes without any event from the device.
class ReplyDispatcher {
  public:
    static constexpr int ReceiveBufferSize = 1000;
    static constexpr int QuietMs = 1000;

    ReplyDispatcher(ICommDevice& device, QTimer& quietTimer, IReplyEffects& effects)
        : device_(device), quietTimer_(quietTimer), effects_(effects) {}

    // The device's package event: reads the package and hands on each reply in it.
    void OnPackage(int notifyType);
    // The same for a package its caller has read (and perhaps edited) itself.
    void HandlePackage(const uint8_t* buffer, int n, int notifyType);
    void HandleReplyAt(const uint8_t* buffer, int i, int n);
    // The quiet timer: a second without events, so replies are taken again.
    void OnQuietTimeout();

    // Sees every package read and every line error, before the discard rule (discarded: the
    // package is dropped unparsed). Set only while someone watches the traffic.
    std::function<void(const uint8_t* bytes, int n, int notifyType, bool discarded)> ReceivedTap;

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
    IReplyEffects& effects_;
    bool discarding_ = false;
    bool rssiLogging_ = false;
};
