// One to four package events with any bytes (a package of up to 4096, of which the dispatcher
// parses the first 1000) through the real dispatcher, wired to an in-memory device as the
// window wires it, into a recording observer. The record must equal what a plain reference
// scan of the same bytes gives, in the same order: an RSSI line for every byte while logging,
// and each valid frame at every offset dispatched on its code. Line errors discard packages
// until the quiet timer ticks; every event re-arms it at 1000 ms.

#include <fuzzer/FuzzedDataProvider.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <array>

#include "fuzz/fuzzcheck.h"
#include "link/codes.h"
#include "link/replies.h"
#include "tests/fakedevice.h"

namespace {

// One effect: its kind and the bytes it carried (the RSSI value, the code, channel or level;
// for a frequency reply the channel and its 8 frequency bytes).
struct Effect {
    enum Kind { Rssi, Ok, AirRate, Channel, Detect, Power, FreqWritten, Freq } kind;
    uint8_t value = 0;
    std::array<uint8_t, 8> frequency{};
    bool operator==(const Effect&) const = default;
};

QString Show(const Effect& e) {
    static const char* const names[] = {"RSSI",   "ok",    "air-rate",     "channel",
                                        "detect", "power", "freq-written", "freq"};
    QString text = QStringLiteral("%1 %2").arg(QLatin1String(names[e.kind])).arg(e.value);
    if (e.kind == Effect::Freq)
        text +=
            u' ' + QString::fromLatin1(
                       QByteArray(reinterpret_cast<const char*>(e.frequency.data()), 8).toHex());
    return text;
}

QString Show(const QList<Effect>& effects) {
    QStringList lines;
    for (const Effect& e : effects) lines << Show(e);
    return lines.join(QStringLiteral("\n    "));
}

// "RSSI:0" .. "RSSI:255", the only lines a byte may log.
const QString& RssiText(int value) {
    static const QList<QString> texts = [] {
        QList<QString> list;
        for (int v = 0; v < 256; ++v) list << QStringLiteral("RSSI:") + QString::number(v);
        return list;
    }();
    return texts[value];
}

// Every reply and RSSI line in the order the dispatcher hands them on, as effects: the reply's
// code names the kind, its first parameter byte the value, the next 8 a frequency reply's bytes.
class RecordingEffects {
  public:
    QList<Effect> Log;

    explicit RecordingEffects(ReplyDispatcher& dispatcher) {
        dispatcher.RssiLines().Add([this](const QString& line) { AddRssiLine(line); });
        dispatcher.Replies().Add([this](const RadioReply& reply) { AddReply(reply); });
    }

  private:
    void AddRssiLine(const QString& line) {
        bool ok = false;
        const int value = line.mid(5).toInt(&ok);
        FUZZ_CHECK(ok && value >= 0 && value < 256 && line == RssiText(value), Quoted(line));
        Log.append({Effect::Rssi, uint8_t(value)});
    }
    void AddReply(const RadioReply& reply) {
        const Effect::Kind kind = KindOf(reply.code);
        FUZZ_CHECK(reply.params.size() == ParamBytes(kind),
                   QStringLiteral("reply %1 with %2 parameter bytes")
                       .arg(reply.code, 2, 16, QChar('0'))
                       .arg(reply.params.size()));
        Effect e{kind, ParamBytes(kind) > 0 ? reply.Param(0) : uint8_t(0)};
        if (kind == Effect::Freq)
            std::copy(reply.Data() + 1, reply.Data() + 9, e.frequency.begin());
        Log.append(e);
    }
    static Effect::Kind KindOf(uint8_t code) {
        switch (code) {
            case 0x20:
                return Effect::Ok;
            case 0x23:
                return Effect::AirRate;
            case 0x24:
                return Effect::Channel;
            case 0x27:
                return Effect::Detect;
            case 0x53:
                return Effect::Power;
            case 0x58:
                return Effect::FreqWritten;
            case 0x59:
                return Effect::Freq;
            default:
                FUZZ_CHECK(false, QStringLiteral("reply of code %1").arg(code, 2, 16, QChar('0')));
                return Effect::Rssi;
        }
    }
    static int ParamBytes(Effect::Kind kind) {
        switch (kind) {
            case Effect::AirRate:
            case Effect::Channel:
            case Effect::Power:
                return 1;
            case Effect::Freq:
                return 9;
            default:
                return 0;
        }
    }
};

// The reference: the record one parsed package must give. Written from the frame layout, not
// from the dispatcher: a frame at i is 55 AA L code, L - 2 parameters and the 16-bit sum of the
// L bytes from L on, high byte first, all within the n bytes.
QList<Effect> ReferenceScan(const QByteArray& package, bool rssiLogging) {
    const int n = std::min<int>(int(package.size()), ReplyDispatcher::ReceiveBufferSize);
    const auto* b = reinterpret_cast<const uint8_t*>(package.constData());
    QList<Effect> log;
    for (int i = 0; i < n; ++i) {
        if (rssiLogging) log.append({Effect::Rssi, b[i]});
        if (n - i < 4 || b[i] != 0x55 || b[i + 1] != 0xAA) continue;
        const int length = b[i + 2];
        if (i + length + 4 > n) continue;
        unsigned sum = 0;
        for (int k = 0; k < length; ++k) sum += b[i + 2 + k];
        if (b[i + length + 2] != ((sum >> 8) & 0xFF) || b[i + length + 3] != (sum & 0xFF)) continue;
        switch (b[i + 3]) {
            case 0x20:
                log.append({Effect::Ok});
                break;
            case 0x23:
                log.append({Effect::AirRate, b[i + 4]});
                break;
            case 0x24:
                log.append({Effect::Channel, b[i + 4]});
                break;
            case 0x27:
                log.append({Effect::Detect});
                break;
            case 0x53:
                log.append({Effect::Power, b[i + 4]});
                break;
            case 0x58:
                log.append({Effect::FreqWritten});
                break;
            case 0x59:  // only when its 13 bytes were all received
                if (n - i >= 13) {
                    Effect e{Effect::Freq, b[i + 4]};
                    std::copy(b + i + 5, b + i + 13, e.frequency.begin());
                    log.append(e);
                }
                break;
            default:
                break;
        }
    }
    return log;
}

// The event types the device raises: a package, a line error with or without one, the
// transmit-drained and modem-line bits, or anything else.
int NotifyTypeFrom(uint8_t choice, FuzzedDataProvider& input) {
    switch (choice % 6) {
        case 0:
            return EV_PACKAGE;
        case 1:
            return EV_PACKAGE | EV_LINE_ERROR;
        case 2:
            return EV_LINE_ERROR;
        case 3:
            return 0x04;
        case 4:
            return 0x400;
        default:
            return input.ConsumeIntegral<int>();
    }
}

struct Event {
    int notifyType;
    bool tickFirst;    // the quiet timer ticks before the event
    bool withPackage;  // the package is queued before the event
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);  // timers need the thread's event dispatcher
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool rssiLogging = input.ConsumeBool();
    QList<Event> events(input.ConsumeIntegralInRange(1, 4));
    for (Event& e : events) {
        e.notifyType = NotifyTypeFrom(input.ConsumeIntegral<uint8_t>(), input);
        e.tickFirst = input.ConsumeBool();
        e.withPackage = input.ConsumeBool();
    }
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray package(rest.data(), qsizetype(rest.size()));

    FakeCommDevice device;
    device.SetActive(true);
    QTimer quietTimer;
    ReplyDispatcher dispatcher(device, quietTimer);
    RecordingEffects effects(dispatcher);
    if (rssiLogging) dispatcher.StartRssiLogging();
    QObject::connect(&device, &ICommDevice::Package, &device,
                     [&](int notifyType) { dispatcher.OnPackage(notifyType); });

    QList<Effect> expected;
    bool discarding = false;
    for (const Event& e : events) {
        if (e.tickFirst) {
            dispatcher.OnQuietTimeout();
            discarding = false;
            FUZZ_CHECK(!dispatcher.Discarding() && !quietTimer.isActive(), "the quiet timer's tick");
        }
        if (e.withPackage) device.PushPackage(package);
        device.EmitPackage(e.notifyType);
        if (e.notifyType & EV_LINE_ERROR) discarding = true;
        if (e.withPackage && !discarding)
            expected += ReferenceScan(package.left(ICommDevice::PackageSize), rssiLogging);

        FUZZ_CHECK(dispatcher.Discarding() == discarding,
                   QStringLiteral("DiscardReplies %1 after event 0x%2")
                       .arg(dispatcher.Discarding())
                       .arg(e.notifyType, 0, 16));
        FUZZ_CHECK(quietTimer.isActive() && quietTimer.interval() == ReplyDispatcher::QuietMs,
                   "the quiet timer re-armed at 1000 ms by every event");
        FUZZ_CHECK(device.PendingPackages() == 0, "one package read per event");
        FUZZ_CHECK(effects.Log == expected, QStringLiteral("record:\n    %1\n  expected:\n    %2")
                                                .arg(Show(effects.Log), Show(expected)));
    }
    FUZZ_CHECK(device.Writes.isEmpty(), "the dispatcher itself never writes");
    return 0;
}
