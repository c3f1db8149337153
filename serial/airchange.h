#pragma once

#include <QString>
#include <QTimer>
#include <cstdint>

#include "link/radiolink.h"

// What the over-the-air channel change needs of its front end: the channel to send, the caption
// of the control that starts and stops the repeat, the control that opens and closes the port,
// which is locked while the repeat runs, and the message line, which shows every failure.
class IAirChangeHost {
public:
    virtual ~IAirChangeHost() = default;
    virtual QString ChannelText() const = 0;
    virtual QString StartStopCaption() const = 0;
    virtual void SetStartStopCaption(const QString& caption) = 0;
    virtual void SetPortToggleEnabled(bool enabled) = 0;
    virtual void SetMessageLine(const QString& text) = 0;
};

// Reports the failures of a running change, one message box per run of failures: every
// failure shows on the message line, only the first of a run opens a box. A send that goes out
// ends the run. A repeat that fails every 200 ms thus lets the user dismiss the box and stop.
class FailureRun : public IMessageBox {
public:
    FailureRun(IMessageBox& inner, IAirChangeHost& host) : inner_(inner), host_(host) {}
    void Show(const QString& text) override;
    void End() { reported_ = false; }

private:
    IMessageBox& inner_;
    IAirChangeHost& host_;
    bool reported_ = false;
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
          failures_(link.MessageBox(), host) {}

    bool Running() const;
    // Running, or its stop sequence still pending.
    bool InProgress() const { return Running() || stopTimer_.isActive(); }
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
    // A failure found outside the change (the device lost) while it is in progress: reported
    // as one of the change's failures, so its box is the only one of the run.
    void ReportFailure(const QString& text) { failures_.Show(text); }

private:
    bool SendAirChannelChange(IMessageBox& box);

    RadioLink& link_;
    QTimer& repeatTimer_;
    QTimer& stopTimer_;
    IAirChangeHost& host_;
    FailureRun failures_;
    uint8_t stopStage_ = 1;  // 1: the stop sequence's channel read is next; 2: its burst
};
