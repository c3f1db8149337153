#pragma once

#include <QString>
#include <optional>

// Waits on the event loop for one line on the standard input (Enter, or a barcode scanner's
// line) and returns it without its line end; none at the end of the input or on a stop
// request (StopRequest).
std::optional<QString> ReadOperatorLine();

// Without waiting: whether the first line typed and not yet read is "retry" (any case); it is
// taken out then. Any other line stays for ReadOperatorLine.
bool TakeRetryLine();
