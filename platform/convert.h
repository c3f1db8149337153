#pragma once

#include <QChar>
#include <QString>

// Text to integer: optional leading blanks, then an optional sign and decimal digits, or one of
// the prefixes "$", "x", "X", "0x", "0X" and hexadecimal digits; nothing may follow. The value
// must fit 32 bits (hexadecimal up to FFFFFFFF, read as a signed 32-bit pattern).
// Fails with EConvertError "'<text>' is not a valid integer value".
int StrToInt(const QString& text);

// The decimal separator of the user's regional settings.
QChar LocaleDecimalSeparator();

// Text to double: optional blanks, optional sign, digits and/or a fraction, optional exponent,
// optional blanks. The point is always accepted as the separator, and so is the regional one.
// Fails with EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const QString& text, QChar localeSeparator = LocaleDecimalSeparator());
