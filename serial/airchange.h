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
// The change runs exactly while Button29 reads "停止".
class AirChange {
public:
    static constexpr int RepeatMs = 200;
    static constexpr int StopReadMs = 200;
    static constexpr int StopBurstMs = 100;

    AirChange(RadioLink& link, QTimer& timer3, QTimer& timer4, IAirChangeHost& host)
        : link_(link), timer3_(timer3), timer4_(timer4), host_(host), repeatBox_(link.MessageBox()) {}

    bool Running() const;
    bool SendAirChannelChange() { return SendAirChannelChange(link_.MessageBox()); }
    void Button29Click();
    void Button28Click();
    void Timer3Timer();
    void Timer4Timer();
    // The close guard: false (with its message) while the change runs.
    bool FormCloseQuery();

    uint8_t AirChangeStage = 1;

private:
    bool SendAirChannelChange(IMessageBox& box);

    RadioLink& link_;
    QTimer& timer3_;
    QTimer& timer4_;
    IAirChangeHost& host_;
    OneAtATimeBox repeatBox_;
};
