#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>

#include "link/radiolink.h"
#include "serial/portcontrol.h"

// What the scan needs of its front end: the port's bit-rate and parity choices, the radio's
// serial settings, the log and the texts of the current language.
class IDetectHost {
public:
    virtual ~IDetectHost() = default;
    virtual int BaudIndex() const = 0;    // the port's chosen bit rate, -1 for none
    virtual int ParityIndex() const = 0;  // the port's chosen parity, -1 for none
    // Chooses the port's bit rate and parity, without the reopen a user's change makes.
    virtual void SelectLineCombination(int baudIndex, int parityIndex) = 0;
    // Copies the port's bit rate and parity into the radio's serial settings.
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

    DetectScan(RadioLink& link, PortControl& port, QTimer& stepTimer, IDetectHost& host)
        : link_(link), port_(port), stepTimer_(stepTimer), host_(host) {}

    // "1200  None " .. "38400  Even ", indexed by bit-rate index * 3 + parity index.
    static const QStringList& DetectLabels();

    // Sends the detect command at the chosen combination and starts the scan.
    void Start();
    // The step timer: the next combination, until the radio answered or all were tried.
    void OnTick();
    // RPL_DETECT: the first answer ends the scan.
    void AcceptDetectReply();
    // Ends a running scan without a message (the device was lost and that is said already).
    void End() { stepTimer_.stop(); }

    // The combination tried last (bit-rate index * 3 + parity index), and how many steps
    // followed the first.
    int Index() const { return index_; }
    int Tries() const { return tries_; }

private:
    void SendDetectFrame();
    void LogCombination();
    bool Reopen();

    RadioLink& link_;
    PortControl& port_;
    QTimer& stepTimer_;
    IDetectHost& host_;
    int32_t index_ = 0;
    int32_t tries_ = 0;
    bool detected_ = false;  // the radio answered since the start
};
