#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>

#include "portcontrol.h"
#include "radiolink.h"

// What the scan needs of the window: the port group's selections, the radio settings
// selectors, the log and the texts of the current language.
class IDetectHost {
public:
    virtual ~IDetectHost() = default;
    virtual int BaudIndex() const = 0;    // ComboBox2's selected index, -1 for none
    virtual int ParityIndex() const = 0;  // ComboBox4's selected index, -1 for none
    // Selects ComboBox2/ComboBox4 without running their change handler.
    virtual void SelectLineCombination(int baudIndex, int parityIndex) = 0;
    // Copies ComboBox2/ComboBox4's selections into ComboBox6/ComboBox8.
    virtual void CopyToRadioSettings() = 0;
    virtual void ClearLog() = 0;
    virtual void AddLogLine(const QString& line) = 0;
    virtual QString DetectRadioText() const = 0;  // end of each log line
    virtual QString ConnectOkText() const = 0;
    virtual QString ConnectErrText() const = 0;
};

// Finds the radio's bit rate and parity: the detect command at each of the 18 combinations,
// one every 800 ms, until the radio answers.
class DetectScan {
public:
    static constexpr int Combinations = 18;
    static constexpr int StepMs = 800;

    DetectScan(RadioLink& link, PortControl& port, QTimer& timer1, IDetectHost& host)
        : link_(link), port_(port), timer1_(timer1), host_(host) {}

    // "1200  None " .. "38400  Even ", indexed by bit-rate index * 3 + parity index.
    static const QStringList& DetectLabels();

    void Button2Click();
    void Timer1Timer();
    void AcceptDetectReply();
    // Ends a running scan without a message (the device was lost and that is said already).
    void End() { timer1_.stop(); }

    int32_t DetectIndex = 0;
    int32_t DetectTries = 0;
    int32_t RadioDetected = 0;
    QString DetectLine;

private:
    void SendDetectFrame();
    void LogCombination();
    bool Reopen();

    RadioLink& link_;
    PortControl& port_;
    QTimer& timer1_;
    IDetectHost& host_;
};
