/*
 * Turns the indexes chosen in the line-setting boxes into device settings, and opens and closes
 * the port with them. Each open reads the choices anew from the host, so a changed setting reaches
 * the device through a close and an open. The host is told the state after a successful open and
 * after a close, while a failed open only yields a message.
 */
#include "serial/portcontrol.h"

#include <array>
#include <exception>

#include "link/fixedtexts.h"
#include "link/protocol.h"
#include "platform/errors.h"

namespace {
constexpr auto kBauds = protocol::BitRates;
// Parallel to kBauds: one index picks from both, and ApplyChoices checks it against kBauds alone,
// so length and order must match.
constexpr std::array<int, 6> kIntervals = {100, 100, 100, 50, 50, 50};
constexpr std::array<int, 3> kDataBits = {7, 8, 9};
constexpr std::array<TParity, 3> kParities = {ptNoParity, ptOddParity, ptEvenParity};
constexpr std::array<TStopBits, 2> kStopBits = {sbOneStopBit, sbTwoStopBit};

template <class A>
bool InRange(const A& table, int index) {
    return index >= 0 && index < int(table.size());
}
}  // namespace

int BaudForIndex(int index) { return InRange(kBauds, index) ? kBauds[index] : 0; }

int PackageIntervalForIndex(int index) {
    return InRange(kIntervals, index) ? kIntervals[index] : 0;
}

// An index outside its table, such as -1 for typed text, leaves that device setting as it was.
void PortControl::ApplyChoices(const LineChoices& c) {
    if (InRange(kBauds, c.baudIndex)) {
        device_.SetBaud(kBauds[c.baudIndex]);
        device_.SetPackageInterval(kIntervals[c.baudIndex]);
    }
    if (InRange(kDataBits, c.dataBitsIndex)) device_.SetByteSize(kDataBits[c.dataBitsIndex]);
    if (InRange(kParities, c.parityIndex)) device_.SetParity(kParities[c.parityIndex]);
    if (InRange(kStopBits, c.stopBitsIndex)) device_.SetStopBits(kStopBits[c.stopBitsIndex]);
}

void PortControl::OpenPort() {
    const QString error = TryOpenPort();
    if (!error.isEmpty()) box_.Show(error);
}

QString PortControl::TryOpenPort() {
    ApplyChoices(host_.CurrentLineChoices());
    try {
        device_.SetActive(true);
    } catch (const ECommError& e) {
        return FixedText::OpenErrorPrefix + host_.CauseText(e.Cause());
    } catch (const std::exception& e) {
        return FixedText::OpenErrorPrefix + QString::fromUtf8(e.what());
    }
    host_.ShowPortState(true);
    return {};
}

void PortControl::ClosePort() {
    try {
        device_.SetActive(false);
    } catch (...) {
        // A failed close may leave the port open, so the device is asked. The rethrow also keeps
        // ChangePort from renaming and LineSettingChanged from reopening.
        host_.ShowPortState(device_.Active());
        throw;
    }
    host_.ShowPortState(false);
}

void PortControl::Toggle() {
    if (device_.Active())
        ClosePort();
    else
        OpenPort();
}

void PortControl::ChangePort(const QString& portName) {
    ClosePort();
    device_.SetPortNo(portName);
}

void PortControl::LineSettingChanged() {
    ClosePort();
    OpenPort();
}
