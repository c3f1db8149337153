#pragma once

#include <QString>
#include <QTimer>
#include <cstdint>

#include "radiolink.h"

// What the over-the-air channel change needs of the window.
class IAirChangeHost {
public:
    virtual ~IAirChangeHost() = default;
    virtual QString AirChannelText() const = 0;  // Edit5
    virtual QString Button29Caption() const = 0;
    virtual void SetButton29Caption(const QString& caption) = 0;
    virtual void SetButton1Enabled(bool enabled) = 0;
    virtual void SetMessageLine(const QString& text) = 0;  // status panel 2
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
// The change runs exactly while Button29 reads "停止".
class AirChange {
public:
    static constexpr int RepeatMs = 200;
    static constexpr int StopReadMs = 200;
    static constexpr int StopBurstMs = 100;

    AirChange(RadioLink& link, QTimer& timer3, QTimer& timer4, IAirChangeHost& host)
        : link_(link), timer3_(timer3), timer4_(timer4), host_(host),
          failures_(link.MessageBox(), host) {}

    bool Running() const;
    // Running, or its stop sequence still pending.
    bool InProgress() const { return Running() || timer4_.isActive(); }
    bool SendAirChannelChange() { return SendAirChannelChange(link_.MessageBox()); }
    void Button29Click();
    void Button28Click();
    void Timer3Timer();
    void Timer4Timer();
    // The close guard: false (with its message) while the change runs.
    bool FormCloseQuery();
    // A failure found outside the change (the device lost) while it is in progress: reported
    // as one of the change's failures, so its box is the only one of the run.
    void ReportFailure(const QString& text) { failures_.Show(text); }

    uint8_t AirChangeStage = 1;

private:
    bool SendAirChannelChange(IMessageBox& box);

    RadioLink& link_;
    QTimer& timer3_;
    QTimer& timer4_;
    IAirChangeHost& host_;
    FailureRun failures_;
};
