#pragma once

#include <QString>
#include <QTimer>
#include <cstdint>

#include "link/radiolink.h"

// What the over-the-air channel change needs of its front end: the channel to send, the caption
// of the control that starts and stops the repeat, and the control that opens and closes the
// port, which is locked while the repeat runs.
class IAirChangeHost {
public:
    virtual ~IAirChangeHost() = default;
    virtual QString ChannelText() const = 0;
    virtual QString StartStopCaption() const = 0;
    virtual void SetStartStopCaption(const QString& caption) = 0;
    virtual void SetPortToggleEnabled(bool enabled) = 0;
};

// Shows one message at a time: while a box opened through it is still open, further
// messages are dropped. A repeat that fails every 200 ms then shows one box, not a stack.
class OneAtATimeBox : public IMessageBox {
public:
    explicit OneAtATimeBox(IMessageBox& inner) : inner_(inner) {}
    void Show(const QString& text) override;
    bool IsOpen() const { return open_; }

private:
    IMessageBox& inner_;
    bool open_ = false;
};

// Tells radios over the air to change channel, every 200 ms until stopped; the stop is
// followed by a channel read after 200 ms and a burst of seven 0x55 bytes 100 ms later.
// The repeat runs exactly while the start/stop caption reads "停止".
class AirChange {
public:
    static constexpr int RepeatMs = 200;
    static constexpr int StopReadMs = 200;
    static constexpr int StopBurstMs = 100;

    AirChange(RadioLink& link, QTimer& repeatTimer, QTimer& stopTimer, IAirChangeHost& host)
        : link_(link), repeatTimer_(repeatTimer), stopTimer_(stopTimer), host_(host),
          repeatBox_(link.MessageBox()) {}

    bool Running() const;
    bool SendAirChannelChange() { return SendAirChannelChange(link_.MessageBox()); }
    // Starts the repeat (caption "停止", port control locked) or stops it (caption "发送",
    // then the channel read and the burst).
    void StartOrStop();
    // Sends the change once and keeps repeating it, caption and port control untouched.
    void SendAndRepeat();
    void OnRepeatTick();  // the repeat timer: the change again
    void OnStopTick();    // the stop timer: the channel read, then the burst
    // The close guard: false (with its message) while the change runs.
    bool MayClose();

    uint8_t AirChangeStage = 1;

private:
    bool SendAirChannelChange(IMessageBox& box);

    RadioLink& link_;
    QTimer& repeatTimer_;
    QTimer& stopTimer_;
    IAirChangeHost& host_;
    OneAtATimeBox repeatBox_;
};
