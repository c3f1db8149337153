#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>

#include "link/radiolink.h"
#include "link/replies.h"

// The lines of --trace: one per frame sent and per package received, with the time since the
// trace began, where (the port and its line settings, which change through a detection scan),
// the bytes in hex and the traffic monitor's decoding, in fixed English words (the frames' own
// names are English in every language):
//   "trace     52.3 ms ttySIM0 9600 8N1 sent     55 AA 03 24 00 00 27  CMD_READ_CHANNEL"
QString SentTraceLine(double ms, const QString& where, const SentFrame& frame);
QString ReceivedTraceLine(double ms, const QString& where, const ReceivedPackage& package);

// While it lives, every radio session made is traced: each line handed to print, whole.
class SessionTrace {
  public:
    using PrintFn = std::function<void(const QString& line)>;
    explicit SessionTrace(PrintFn print);
    ~SessionTrace();
    SessionTrace(const SessionTrace&) = delete;
    SessionTrace& operator=(const SessionTrace&) = delete;

  private:
    double Ms() const { return clock_.nsecsElapsed() / 1e6; }

    PrintFn print_;
    QElapsedTimer clock_;
    int watch_ = 0;
};
