#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <optional>

#include "link/radiolink.h"
#include "link/replies.h"

// The wait for an answer: command and answer on the wire (a start bit, 8 data bits, the parity
// bit when there is one and a stop bit per byte), the idle gap that ends the answer's package,
// and marginMs for the radio's turn-around and the system's latency. One second is allowed: a
// slow radio that answers within it is never taken for a silent one, and a command is not asked
// again while its answer is still on its way (a repeated write would leave two OKs that name no
// channel). The window's notes, the blocks and radioctl all wait this long.
constexpr int AnswerMarginMs = 1000;
int AnswerWaitMs(int baud, bool parity, int idleGapMs, int commandBytes, int answerBytes,
                 int marginMs = AnswerMarginMs);
// The length of the longest reply among codes: RPL_FREQ 15 bytes, value replies 7, others 6.
int LongestAnswerBytes(const QList<uint8_t>& codes);
// The time count bytes take on the wire: a start bit, 8 data bits, the parity bit when there
// is one and a stop bit each, rounded up to a whole millisecond.
int WireMs(int baud, bool parity, int count);

// Finds whole frames in bytes as they arrive, so an answer is taken the moment its last byte
// is in (the length byte says when that is) rather than after an idle gap. A frame may start at
// any offset and come in pieces; a candidate with a wrong sum is skipped a byte at a time, as
// the reply scan does. Bytes before a frame are dropped with it.
class FrameCollector {
  public:
    // Adds bytes; returns the frames they complete, oldest first.
    QList<QByteArray> Add(const QByteArray& bytes);
    // What is held (no whole frame yet), emptied: the line went quiet.
    QByteArray TakeRest();
    // How many more bytes end the frame that the held bytes begin, as far as they show it: up
    // to its length byte until that is in, then up to its last byte; 0 when no held byte can
    // begin a frame.
    int BytesToCome() const;

  private:
    QByteArray held_;
};

// What a request sends and what answers it.
struct CommandRequest {
    uint8_t code = 0;           // the command code
    QByteArray params;          // its parameter bytes
    QList<uint8_t> answeredBy;  // the reply codes that answer it
    // When set, only a reply whose first parameter byte is this value answers (the channel of
    // a frequency read), so a late reply to an earlier read is not taken for this one.
    std::optional<uint8_t> firstParam;
    int timeoutMs = 0;  // from the send to the answer
};

// A command that waits for its answer. Start() builds the frame and sends it through the
// link's send path, then waits; OnReply() is told of each valid reply (an observer of the
// dispatcher's replies); the first reply that
// answers completes the request (Answered), and none by the deadline ends it (TimedOut).
// Replies that answer nothing are ignored, as a radio's late or unasked replies are.
class RadioRequest : public QObject {
    Q_OBJECT
  public:
    explicit RadioRequest(RadioLink& link, QObject* parent = nullptr);

    // The frame this request sends: 55 AA, L, code, parameters, sum.
    static QByteArray Frame(const CommandRequest& command);
    // Whether reply answers command.
    static bool Answers(const CommandRequest& command, const RadioReply& reply);

    // False, with nothing sent and no wait, while the port is closed or a request is pending.
    bool Start(const CommandRequest& command);
    // Waits for the answer of command, sent by the caller through the link's send path (the
    // window sends and forgets; this only watches). A wait still pending is dropped for it.
    void Await(const CommandRequest& command);
    void OnReply(const RadioReply& reply);
    // Ends the wait without a result (nothing more is signalled).
    void Cancel();

    bool Pending() const { return pending_; }
    const CommandRequest& Current() const { return command_; }

  signals:
    void Answered(const RadioReply& reply);
    void TimedOut();

  private:
    void OnDeadline();

    RadioLink& link_;
    CommandRequest command_;
    QTimer deadline_;
    bool pending_ = false;
};
