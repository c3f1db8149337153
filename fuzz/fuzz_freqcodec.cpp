// The frequency codec on any input. A frequency text either is refused clearly (a conversion
// error, out of range, or no packed form) or packs into exactly four packed-decimal bytes
// holding its value in 10 Hz units; any four bytes show as a nine-character text that reads
// back as the same bytes; HexPairsToBytes stores what the pairs say and stops at the first bad
// one with the stated error.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "freq/freqcodec.h"
#include "fuzz/fuzzcheck.h"
#include "platform/convert.h"
#include "platform/errors.h"

namespace {

// The 10 Hz units packed in four bytes, read digit by digit; none when a nibble is not a digit.
std::optional<long long> DecodedUnits(const PackedFrequency& packed) {
    long long units = 0;
    for (uint8_t byte : packed) {
        for (int nibble : {byte >> 4, byte & 0x0F}) {
            if (nibble > 9) return std::nullopt;
            units = units * 10 + nibble;
        }
    }
    return units;
}

QString BytesText(const uint8_t* bytes, int count) {
    return QByteArray(reinterpret_cast<const char*>(bytes), count).toHex(' ');
}

// PackFrequency(mhz): none exactly when llround(mhz * 100000) does not fit eight decimal digits
// (negative, 1000 MHz and above, NaN); else the digits of that rounded value.
void CheckPacking(double mhz) {
    const std::optional<PackedFrequency> packed = PackFrequency(mhz);
    const double scaled = mhz * 100000.0;
    const bool fits = scaled >= 0.0 && scaled < 99999999.5;  // NaN fails both
    const QString call = QStringLiteral("PackFrequency(%1)").arg(mhz, 0, 'g', 17);
    FUZZ_CHECK(packed.has_value() == fits,
               QStringLiteral("%1 gave %2").arg(call, packed ? "bytes" : "none"));
    if (!packed) return;
    const std::optional<long long> units = DecodedUnits(*packed);
    FUZZ_CHECK(
        units.has_value(),
        QStringLiteral("%1 = %2, not packed decimal").arg(call, BytesText(packed->data(), 4)));
    FUZZ_CHECK(*units == std::llround(scaled), QStringLiteral("%1 = %2, expected %3 units")
                                                   .arg(call, BytesText(packed->data(), 4))
                                                   .arg(std::llround(scaled)));
    const std::optional<int> unpacked = UnpackFrequencyUnits(packed->data());
    FUZZ_CHECK(unpacked && *unpacked == *units, call);
}

// A frequency text as the channel write takes it: parse, range check, pack.
void CheckFrequencyText(const QString& text, QChar separator) {
    double mhz = 0;
    try {
        mhz = StrToFloat(text, separator);
    } catch (const EConvertError&) {
        return;  // refused with the conversion error
    }
    CheckPacking(mhz);
    if (!FrequencyInRange(mhz)) {
        FUZZ_CHECK(!(mhz >= FreqMin && mhz <= FreqMax), QString::number(mhz, 'g', 17));
        return;  // refused with the range message
    }
    const std::optional<PackedFrequency> packed = PackFrequency(mhz);
    if (!packed) {
        FUZZ_CHECK(mhz * 100000.0 >= 99999999.5, QString::number(mhz, 'g', 17));
        return;  // in range but four integer digits: refused like an out-of-range value
    }
    // What is sent shows as the text rounded to 10 Hz.
    const QString shown = FrequencyText(packed->data());
    FUZZ_CHECK(std::llround(StrToFloat(shown, u'.') * 100000.0) == std::llround(mhz * 100000.0),
               QStringLiteral("%1 shown as %2").arg(Quoted(text), shown));
}

bool IsHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

int HexValue(QChar c) {
    return c <= u'9' ? c.unicode() - '0' : (c.unicode() | 0x20) - 'a' + 10;
}

// Any four bytes show as "ddd.ddddd" in upper-case hexadecimal and read back as themselves.
void CheckDisplay(const uint8_t* four) {
    const QString text = FrequencyText(four);
    FUZZ_CHECK(text.size() == 9 && text.at(3) == u'.', Quoted(text));
    const QString digits = text.left(3) + text.mid(4);
    for (int i = 0; i < 8; ++i) {
        const int nibble = i % 2 == 0 ? four[i / 2] >> 4 : four[i / 2] & 0x0F;
        FUZZ_CHECK(QChar(u"0123456789ABCDEF"[nibble]) == digits.at(i),
                   QStringLiteral("%1 shown as %2").arg(BytesText(four, 4), text));
    }
    uint8_t back[4] = {};
    FUZZ_CHECK(HexPairsToBytes(back, 4, digits) == 4 && std::memcmp(back, four, 4) == 0, text);
    const std::optional<int> units = UnpackFrequencyUnits(four);
    const bool decimal =
        std::all_of(digits.begin(), digits.end(), [](QChar c) { return c <= u'9'; });
    FUZZ_CHECK(units.has_value() == decimal, text);
    if (units) FUZZ_CHECK(*units == digits.toInt(), text);
}

// HexPairsToBytes: spaces removed, pairs read in order up to destSize bytes; the first pair
// that is not hexadecimal raises the error for "0x" + pair, the bytes before it stored.
void CheckHexPairs(const QString& text, int destSize) {
    constexpr uint8_t Untouched = 0xA5;
    uint8_t dest[16];
    std::memset(dest, Untouched, sizeof dest);
    const QString digits = QString(text).remove(u' ');
    const int pairs = int((digits.size() + 1) / 2);

    int good = 0;  // leading pairs that read as hexadecimal, within destSize
    QString badPair;
    for (; good < std::min(pairs, destSize); ++good) {
        const QString pair = digits.mid(good * 2, 2);
        if (!IsHexDigit(pair.at(0)) || (pair.size() == 2 && !IsHexDigit(pair.at(1)))) {
            badPair = pair;
            break;
        }
    }
    const QString call = QStringLiteral("HexPairsToBytes(%1, %2)").arg(Quoted(text)).arg(destSize);
    try {
        const int stored = HexPairsToBytes(dest, destSize, text);
        FUZZ_CHECK(badPair.isNull(),
                   QStringLiteral("%1 accepted the pair %2").arg(call, Quoted(badPair)));
        FUZZ_CHECK(stored == std::min(pairs, destSize),
                   QStringLiteral("%1 stored %2").arg(call).arg(stored));
    } catch (const EConvertError& e) {
        FUZZ_CHECK(!badPair.isNull(), QStringLiteral("%1 refused: %2").arg(call, e.Message()));
        const QString message = QStringLiteral("'0x%1' is not a valid integer value").arg(badPair);
        FUZZ_CHECK(e.Message() == message,
                   QStringLiteral("%1: message %2").arg(call, Quoted(e.Message())));
    }
    for (int i = 0; i < good; ++i) {
        const QString pair = digits.mid(i * 2, 2);
        int value = 0;
        for (QChar c : pair) value = value * 16 + HexValue(c);
        FUZZ_CHECK(dest[i] == value,
                   QStringLiteral("%1 byte %2 = %3").arg(call).arg(i).arg(dest[i]));
    }
    for (int i = good; i < int(sizeof dest); ++i)
        FUZZ_CHECK(dest[i] == Untouched, QStringLiteral("%1 wrote byte %2").arg(call).arg(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int how = input.ConsumeIntegral<uint8_t>();
    const QChar separator = input.ConsumeBool() ? QChar(u',') : QChar(u'.');
    const int destSize = input.ConsumeIntegralInRange(0, 16);
    uint8_t four[4];
    for (uint8_t& byte : four) byte = input.ConsumeIntegral<uint8_t>();
    const uint64_t bits = input.ConsumeIntegral<uint64_t>();
    const double nearRange = input.ConsumeProbability<double>() * 1100.0 - 50.0;
    double mhz;
    std::memcpy(&mhz, &bits, sizeof mhz);
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QString text = TextFromBytes(how, QByteArray(rest.data(), qsizetype(rest.size())));

    CheckPacking(mhz);
    CheckPacking(nearRange);
    CheckDisplay(four);
    CheckFrequencyText(text, separator);
    CheckHexPairs(text, destSize);
    return 0;
}
