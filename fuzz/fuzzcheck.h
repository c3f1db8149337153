#pragma once

// What every fuzz target shares: a check that aborts (so libFuzzer records the input) with a
// readable reason, and the ways the targets turn raw bytes into text.

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, ...)                                                                 \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::fprintf(stderr, "  %s\n", qPrintable(QString(__VA_ARGS__)));                      \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// Text from bytes in one of three ways, chosen by the fuzzer: Latin-1 (every byte one
// character, reaching no-break space and the superscript digits), UTF-8 (possibly invalid) or
// raw UTF-16 code units (any QChar, lone surrogates included).
inline QString TextFromBytes(int how, const QByteArray& bytes) {
    switch (how % 3) {
        case 0:
            return QString::fromLatin1(bytes);
        case 1:
            return QString::fromUtf8(bytes);
        default:
            return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    }
}

// A text shown with its code points, so that a report names invisible characters.
inline QString Quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
    }
    return out + u'"';
}
