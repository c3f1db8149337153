#include "serial/detectscan.h"

#include "link/codes.h"

const QStringList& DetectScan::DetectLabels() {
    static const QStringList labels = [] {
        QStringList list;
        for (const char* rate : {"1200", "2400", "4800", "9600", "19200", "38400"})
            for (const char* parity : {"None", "Odd", "Even"})
                list << QStringLiteral("%1  %2 ").arg(QLatin1String(rate), QLatin1String(parity));
        return list;
    }();
    return labels;
}

// Every send rebuilds the detect frame, so a command sent from another control meanwhile is
// not repeated at every bit rate.
void DetectScan::SendDetectFrame() { link_.SendCommand(CMD_DETECT, {0x00, 0x00}); }

void DetectScan::LogCombination() {
    host_.AddLogLine(DetectLabels().at(index_) + host_.DetectRadioText());
}

void DetectScan::Start() {
    if (!link_.PortOpen()) {
        link_.MessageBox().Show(link_.PortNotOpenText());
        return;
    }
    // Typed text in the bit-rate or parity box names no combination: the scan starts at the
    // first one, and the port is reopened there so that the first frame goes out as logged.
    const bool typed = host_.BaudIndex() < 0 || host_.ParityIndex() < 0;
    if (typed) {
        stepTimer_.stop();
        host_.SelectLineCombination(0, 0);
        if (!Reopen()) return;
    }
    SendDetectFrame();
    host_.ClearLog();
    stepTimer_.stop();
    stepTimer_.setInterval(StepMs);
    stepTimer_.start();
    tries_ = 0;
    index_ = host_.BaudIndex() * 3 + host_.ParityIndex();
    LogCombination();
    detected_ = false;
}

void DetectScan::OnTick() {
    if (detected_) {
        stepTimer_.stop();
        return;
    }
    index_ = (uint32_t(index_ + 1) > 17u) ? 0 : index_ + 1;
    LogCombination();
    host_.SelectLineCombination(index_ / 3, index_ % 3);
    if (!Reopen()) return;
    SendDetectFrame();
    if (++tries_ > 17) {
        stepTimer_.stop();
        link_.MessageBox().Show(host_.ConnectErrText());
    }
}

// Reopens the port at the selected combination. When it cannot be reopened (the device gone,
// most often) the scan ends with that one message: every step left would fail the same way.
bool DetectScan::Reopen() {
    port_.ClosePort();
    const QString error = port_.TryOpenPort();
    if (error.isEmpty()) return true;
    stepTimer_.stop();
    link_.MessageBox().Show(error);
    return false;
}

void DetectScan::AcceptDetectReply() {
    if (detected_) return;
    detected_ = true;
    host_.AddLogLine(host_.ConnectOkText());
    host_.CopyToRadioSettings();
}
