/*
 * Runs the radio's receive and carrier tests for the command line and prints their results as text
 * or JSON lines. Both commands go through RunRadioTest, which calls back with events and, for the
 * receive test, with levels. Events go to the standard error and results to the standard output,
 * so the results can be piped on their own. A failure is returned, not printed.
 */
#include "cli/rssi.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/texts.h"
#include "link/codes.h"
#include "radio/rssi.h"

namespace {

// A day is 86400 s, or 86400000 ms once multiplied by 1000 below, which still fits an int.
constexpr int kMaxSeconds = 24 * 60 * 60;

QString JsonLine(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n';
}

QString LevelText(const SignalLevel& l, bool json) {
    if (json) return JsonLine({{"time", SignalTimeText(l.time)}, {"rssi", int(l.level)}});
    return QStringLiteral("%1 %2\n").arg(SignalTimeText(l.time)).arg(l.level);
}

QString SummaryText(const SignalSummary& s, bool json) {
    if (json)
        return JsonLine({{"count", s.count},
                         {"minimum", s.minimum},
                         {"median", s.median},
                         {"maximum", s.maximum}});
    return QStringLiteral("count=%1\nminimum=%2\nmedian=%3\nmaximum=%4\n")
        .arg(s.count)
        .arg(s.minimum)
        .arg(s.median)
        .arg(s.maximum);
}

// What is said on the standard error as the test starts (started: the text, %1 the port) and
// while a lost port is waited for.
TestEventFn SayEvents(const Radio& radio, const QString& started, const PrintFn& print) {
    // The radio is held by reference and must outlive the returned function; the text and the
    // print function are copied. The port name is asked for at each event instead of being kept
    // from the start.
    return [&radio, started, print](TestEvent event) {
        const QString port = radio.PortName();
        switch (event) {
            case TestEvent::Started:
                return print(stderr, started.arg(port) + u'\n');
            case TestEvent::PortLost:
                return print(stderr,
                             Text(Msg::TestLost).arg(port).arg(TestReturnMs / 1000) + u'\n');
            case TestEvent::StopSent:
                return print(stderr, Text(Msg::TestStoppedBack).arg(port) + u'\n');
            case TestEvent::PortNotBack:
                return print(stderr, Text(Msg::TestNotStopped).arg(port) + u'\n');
        }
    };
}

int SecondsSince(const QElapsedTimer& clock) {
    // Rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives 2.
    return int((clock.elapsed() + 500) / 1000);
}

}  // namespace

// Spaces around the number are allowed, so " 90 " gives 90. "0", "1.5" and "86401" give none; the
// 0 that makes WatchSignal run until stopped therefore cannot come from here.
std::optional<int> ParseSeconds(const QString& text) {
    bool ok = false;
    const int seconds = text.trimmed().toInt(&ok);
    if (!ok || seconds < 1 || seconds > kMaxSeconds) return std::nullopt;
    return seconds;
}

SignalWatch WatchSignal(Radio& radio, const LineSettings& line, int seconds, bool json,
                        const PrintFn& print) {
    QList<uint8_t> levels;
    QElapsedTimer clock;
    clock.start();
    // Each level is printed as it comes and also kept, because the median needs the whole list at
    // the end.
    const SignalFn onLevel = [&](const SignalLevel& l) {
        levels << l.level;
        print(stdout, LevelText(l, json));
    };
    const Done failure = RunRadioTest(radio, line, CMD_TEST_RX, seconds * 1000, onLevel,
                                      SayEvents(radio, Text(Msg::ReceiveOn), print));
    // Printed after a failure too, so the levels received before it are still summed up. Without
    // levels there is no minimum or median to show.
    if (!levels.isEmpty()) print(stdout, SummaryText(Summarize(levels), json));
    return {failure, int(levels.size()), SecondsSince(clock)};
}

Done TransmitCarrier(Radio& radio, const LineSettings& line, int seconds, bool json,
                     const PrintFn& print) {
    QElapsedTimer clock;
    clock.start();
    // The port is not filled in yet: %1 is replaced by itself, so that SayEvents can put the port
    // there later. Both values must go in one arg() call, or the seconds would land in the
    // restored %1.
    const QString started =
        Text(Msg::CarrierOn).arg(QStringLiteral("%1"), QString::number(seconds));
    const Done failure = RunRadioTest(radio, line, CMD_TEST_CARRIER, seconds * 1000, {},
                                      SayEvents(radio, started, print));
    // An interrupted test still prints its running time and is then returned as a failure; other
    // failures print no result.
    if (failure && failure->kind != FailureKind::Interrupted) return failure;
    // Integer division cuts to whole tenths: 12345 ms becomes 123 and then 12.3.
    const double ran = double(clock.elapsed() / 100) / 10;
    print(stdout, json ? JsonLine({{"seconds", ran}, {"stop", "sent"}})
                       : QStringLiteral("seconds=%1\nstop=sent\n").arg(ran, 0, 'f', 1));
    return failure;
}
