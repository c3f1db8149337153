#pragma once

#include <QList>
#include <QString>

#include "radio/outcome.h"

// The English words of a radio's failure: what the record keeps as its reason, the same from
// either front end and in every language (radioctl shows them too, in English). verb: the
// command that failed, as the words name it ("apply", "check").
namespace failure_words {
inline constexpr char kPortOpen[] = "cannot open port %1: %2";
inline constexpr char kPortLost[] = "port %1 went away: %2";
inline constexpr char kNoAnswer[] = "%1: no answer from the radio to %2 within %3 ms";
inline constexpr char kNoRadio[] = "no radio answered on %1 at any of the 18 combinations";
inline constexpr char kMismatch[] = "%1: read back %2, expected %3";
inline constexpr char kInterrupted[] = "interrupted";
inline constexpr char kHalfWritten[] =
    "table half-written: %1 channels written, channel %2 not confirmed";
inline constexpr char kLineEchoes[] =
    "%1: no radio on %2: the line echoes each frame sent and nothing answers (a loopback, or "
    "an adapter that echoes)";
inline constexpr char kNoRadioEcho[] =
    "no radio answered on %1 at any of the 18 combinations; the line echoes each frame sent";
inline constexpr char kNotDecimal[] =
    "%1: the frequency data of channel %2 is not decimal digits (blank memory?)";
inline constexpr char kBadValue[] =
    "%1: the radio reports %2 code %3, which is no valid value (blank memory?)";
inline constexpr char kDiffers[] = "%1: profile %2, radio %3";
}  // namespace failure_words

// What was asked, as the words name it: "read channel", "read channel 5 frequencies".
QString AskedText(const RadioFailure& f);
// What a mismatch names: the setting, or "channel 5" of a table pair.
QString MismatchedText(const RadioFailure& f);
// Channel numbers as runs: "3", "3, 5", "1-32".
QString ChannelRuns(const QList<int>& channels);
// The byte a bad value names, as two upper-case hex digits.
QString ValueHex(uint8_t value);
// The failure in English, its parts joined by "; " (a table write that stopped says how far
// it got).
QString FailureEnglish(const RadioFailure& f, const QString& verb);
