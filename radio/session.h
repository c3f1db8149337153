#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "link/protocol.h"
#include "link/radiolink.h"
#include "link/replies.h"
#include "link/request.h"
#include "platform/commdevice.h"
#include "platform/messagebox.h"
#include "platform/qzcommdevice.h"

// The line settings a session opens a port with: 8 data bits, 1 stop bit, the given bit rate
// and parity.
struct LineSettings {
    int baud = 9600;
    TParity parity = ptNoParity;
    bool operator==(const LineSettings&) const = default;

    QString Text() const;        // "9600 8N1", "19200 8E1"
    QString ParityWord() const;  // "none", "odd", "even"
};

// The idle gap that ends a package: 100 ms up to 4800 bit/s, 50 ms above.
int IdleGapMs(int baud);

// The quiet before a command: the line silent for 3.5 character times since the last byte
// heard, and at least 2 ms. A radio that tells frames apart by a pause in what it hears (the
// rule binary serial protocols such as Modbus RTU use) and a half-duplex radio that turns its
// line round from sending to listening both need it; 2 ms covers a USB adapter's 1 ms frames
// and the system's timer. 4 ms at 9600 bit/s, 2 ms at 19200 and above, 30 ms at 1200 (33 with
// parity).
int QuietMs(const LineSettings& line);

// How long a radio may take to switch its line after its OK of a serial change: the next
// command waits at least this long from that OK.
constexpr int LineSwitchMs = 50;

// Set when the user asks the program to stop (Ctrl+C): every wait ends at once. A station's
// workers each run under their station's own stop (Scope), so Stop on one station ends its
// slots and nothing else; Request may come from any thread.
class StopRequest : public QObject {
    Q_OBJECT
  public:
    // The stop of this thread: the one a Scope set here, else the program's.
    static StopRequest& Instance();
    bool Requested() const { return requested_.load(); }
    void Request();
    // A front end that runs one verb after another (the window) starts each one afresh.
    void Clear() { requested_ = false; }

    // While it lives, Instance() on this thread is stop.
    class Scope {
      public:
        explicit Scope(StopRequest& stop);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        StopRequest* previous_;
    };

  signals:
    void Requested_();

  private:
    std::atomic<bool> requested_ = false;
};

// An open port to one radio: the real serial device, the send path, the reply dispatcher and a
// request that waits for its answer. Everything runs on the thread's event loop; Exchange()
// runs it until the answer, the deadline, the loss of the port or a stop request.
//
// An exchange ends the moment a whole answer frame is in: bytes are handed on as they are read
// and gathered into frames here (pieces of one frame join while they come less than the idle
// gap apart), and the next command goes after the quiet (QuietMs, or the pace when longer).
// The window keeps its own rule: a package ends after the idle gap.
//
// Some lines echo: each frame sent comes straight back before the radio's answer, and several
// command codes are also reply codes, so a copy can look like an answer. Whether the line
// echoes is learnt from the detect command, whose answer can never equal its own frame; once
// known to echo, one copy of each frame sent is taken out of what arrives before it is read.
class RadioSession : public QObject {
    Q_OBJECT
  public:
    enum class Result { Answered, NoAnswer, PortClosed, Stopped };
    enum class Echo { Unknown, None, Echoes };

    // timeoutMs 0: each request waits the default for its bit rate (DefaultTimeoutMs).
    // paceMs: the least quiet before each command, for radios that need more than QuietMs.
    explicit RadioSession(int timeoutMs = 0, int paceMs = 0);
    ~RadioSession() override;

    // Opens port at line; throws ECommError with the device's cause when it cannot.
    void Open(const QString& port, const LineSettings& line);
    void Close();
    bool IsOpen() const { return device_.Active(); }
    QString Port() const { return device_.PortNo(); }
    LineSettings Line() const { return line_; }
    PortCause LostCause() const { return lostCause_; }

    // The wait for an answer at the current bit rate: the command and its answer on the wire
    // (start, 8 data bits, parity, stop bit per byte), the idle gap, and the shared answer
    // margin (AnswerMarginMs: a radio that answers within a second).
    int DefaultTimeoutMs(int commandBytes, int answerBytes) const;

    // The wait of command: its own timeoutMs, else the session's, else DefaultTimeoutMs.
    int TimeoutFor(const CommandRequest& command) const;

    // Sends code with params once and waits for a reply of one of the answer codes (and, when
    // set, of that first parameter byte). timeoutMs 0: the session's timeout.
    Result Exchange(CommandRequest command, RadioReply* reply);
    // Exchange(), and a silent command asked once more. After an answered second ask, a
    // second answer (the first ask's, late) is waited for and dropped, so it cannot be taken
    // for the answer of the next command; a frequency read names its channel and needs no wait.
    Result Ask(const CommandRequest& command, RadioReply* reply);
    // Exchange(), sent and waited for even after a stop request: the stop of a radio's test
    // must go out on Ctrl+C too.
    Result ExchangeDespiteStop(const CommandRequest& command, RadioReply* reply);
    // Runs the event loop for ms milliseconds, or until a stop request or the port's loss.
    void Pause(int ms);
    // Called on the OK of a serial change that moves the radio to `to`: the next command,
    // whatever line the port is opened at meanwhile, waits the longest of the quiet at the
    // old line and at `to`, the pace and LineSwitchMs, counted from that OK (bytes heard
    // meanwhile do not shorten it).
    void HoldForLineSwitch(const LineSettings& to);

    // Whether the line echoes, as far as the detect commands so far have shown.
    Echo LineEchoes() const { return echo_; }
    // The last exchange's own frame came back.
    bool CopySeen() const { return copySeen_; }

    int FramesSent() const { return framesSent_; }
    int AsksRepeated() const { return asksRepeated_; }
    // The time from the send to the answer of the last answered exchange.
    int LastAnswerMs() const { return lastAnswerMs_; }

    // Every frame handed to the device, and every package read (once a copy of the frame just
    // sent has been taken out) and line error, as the traffic monitor sees them in the window.
    Observers<const SentFrame&>& Sent() { return link_->Sent(); }
    Observers<const ReceivedPackage&>& Received() { return dispatcher_->Received(); }

    // Called with each session made from now on, before its first frame, whichever verb or
    // worker makes it (a trace of the whole run). Added and removed only while no session is
    // being made: sessions of worker threads only read the list.
    static Observers<RadioSession&>& Made();

  private:
    class Host;
    class SilentBox : public IMessageBox {
      public:
        void Show(const QString& text) override { Last = text; }
        QString Last;
    };

    void OnPackage(int notifyType);
    void OnIdleGap();
    // Hands frame on to the dispatcher, unless it is the copy of the frame just sent.
    void HandleFrame(const QByteArray& frame);
    // Waits until the line has been quiet long enough for the next command.
    void AwaitQuiet();
    // Starts the quiet from now: QuietMs or the pace, and at least what is left of a hold
    // for the radio's line switch.
    void StartQuiet();
    // Runs loop until it quits, a stop request or the port's loss.
    void RunUntilQuit(QEventLoop& loop);
    // Waits for command's answer, having sent it first when send is set.
    Result Await(const CommandRequest& command, RadioReply* reply, bool send);
    void ExpectCopy(const CommandRequest& command);
    void LearnEcho(const CommandRequest& command, Result result);

    int timeoutMs_;
    int paceMs_;
    TQzCommDevice device_;
    SilentBox box_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<RadioLink> link_;
    QTimer quietTimer_;
    QTimer idleGap_;  // the line quiet for the idle gap: a piece held is no frame
    FrameCollector collector_;
    QElapsedTimer sinceHeard_;  // since the last bytes were read
    // Started at each read: running while the line has not yet been quiet long enough for the
    // next command (a timer, so the quiet is counted to the microsecond from the read).
    QTimer quietEnds_;
    QDeadlineTimer lineSwitch_;  // the end of the hold after a serial change's OK
    std::unique_ptr<ReplyDispatcher> dispatcher_;
    std::unique_ptr<RadioRequest> request_;
    LineSettings line_;
    PortCause lostCause_;
    Echo echo_ = Echo::Unknown;
    QByteArray expectedCopy_;  // the frame just sent, while its copy may still come back
    bool copySeen_ = false;
    int framesSent_ = 0;
    int asksRepeated_ = 0;
    int lastAnswerMs_ = 0;
    bool heedStop_ = true;  // a stop request ends the waits
};
