#pragma once

#include <QString>
#include <functional>
#include <initializer_list>

#include "link/frame.h"
#include "link/observers.h"
#include "platform/commdevice.h"
#include "platform/messagebox.h"

// What the send path needs of its front end: the message line, the text shown when a command
// is attempted with the port closed, and the one that refuses a typed number that does not fit
// the byte it is sent as, in the current language.
class ILinkHost {
  public:
    virtual ~ILinkHost() = default;
    virtual void SetMessageLine(const QString& text) = 0;
    virtual QString PortNotOpenText() const = 0;
    // typed: the text as the person typed it. A front end that sends no typed bytes keeps this.
    virtual QString ByteRangeText(const QString& typed) const;
};

// Who follows up a frame's answer. An activity follows up its own (the detection scan, the
// blocks, the over-the-air change, a request); a command the person gives from a control of the
// window is sent and forgotten, and the answer watch waits for its answer.
enum class SentBy : uint8_t { Activity, Person };

// A frame handed to the device (written: the device took it; a refused write is lost).
struct SentFrame {
    const uint8_t* bytes;
    int count;
    bool written;
    SentBy by;
};

// The one outgoing buffer and the one way to the serial line. Every sender builds its frame in
// FrameBuf from byte 0; bytes behind a shorter frame keep what a longer one left.
class RadioLink {
  public:
    RadioLink(ICommDevice& device, IMessageBox& box, ILinkHost& host)
        : device_(device), box_(box), host_(host) {}

    FrameBuffer FrameBuf{};

    // Every frame handed to the device, to each observer in the order they were added (the
    // answer watch, the traffic monitor while it is shown).
    Observers<const SentFrame&>& Sent() { return sent_; }

    bool PortOpen() const { return device_.Active(); }
    ICommDevice& Device() const { return device_; }
    IMessageBox& MessageBox() const { return box_; }
    QString PortNotOpenText() const { return host_.PortNotOpenText(); }
    QString ByteRangeText(const QString& typed) const { return host_.ByteRangeText(typed); }

    // Refuses with the port-not-open message while closed (status line untouched); otherwise
    // blanks the message line and hands the count bytes to the device.
    void SendFrame(const uint8_t* buffer, int count, SentBy by = SentBy::Activity);
    void SendFrame(const uint8_t* buffer, int count, IMessageBox& box,
                   SentBy by = SentBy::Activity);

    // Builds a frame of paramCount parameter bytes in FrameBuf and sends it. fillParams writes
    // the parameters after the header is written; when it throws, nothing is sent.
    void SendCommand(uint8_t code, int paramCount, const std::function<void(uint8_t*)>& fillParams,
                     SentBy by = SentBy::Activity);
    void SendCommand(uint8_t code, std::initializer_list<uint8_t> params,
                     SentBy by = SentBy::Activity);
    // Writes the frame into FrameBuf without sending it; returns its size.
    int BuildCommand(uint8_t code, int paramCount, const std::function<void(uint8_t*)>& fillParams);

  private:
    ICommDevice& device_;
    IMessageBox& box_;
    ILinkHost& host_;
    Observers<const SentFrame&> sent_;
};
