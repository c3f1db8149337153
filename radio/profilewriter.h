#pragma once

#include <QByteArray>
#include <QString>

#include "radio/check.h"

// A profile that holds what a radio reports, as apply and check read it: the parameter section
// (channel, power, air-rate, serial) and the table in [TX] and [RX]. The text has CRLF line
// ends; the bytes are that text in code page 936, like the window's table file.
QString ProfileText(const RadioReadout& state);
QByteArray ProfileBytes(const RadioReadout& state);
