#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

#include "sim/framescanner.h"
#include "sim/ptyline.h"
#include "sim/radiologic.h"
#include "sim/radiostate.h"
#include "sim/simrecord.h"

// A simulated radio on a pseudo-terminal, published as a port link the tool lists. It runs on
// the event loop of the thread that owns it: tests drive it in-process, the radiosim program
// wraps it. It hears the tool only while the line's bit rate and parity match its own, finds
// command frames in what it hears, answers each with one write after the latency, and records
// all traffic. Fault switches make it misbehave on purpose.
class RadioSim : public QObject {
    Q_OBJECT
  public:
    static constexpr int DEFAULT_LATENCY_MS = 10;
    static constexpr int DEFAULT_FRAME_TIMEOUT_MS = 50;
    static constexpr int RSSI_INTERVAL_MS = 100;
    static constexpr int DEFAULT_SPLIT_PAUSE_MS = 150;
    static constexpr int DEFAULT_SPLIT_TAIL = 2;
    static constexpr int FLOOD_TICK_MS = 10;

    explicit RadioSim(QObject* parent = nullptr);
    ~RadioSim() override;  // closes the line and removes the link

    // Opens a pseudo-terminal and publishes it as SimulatedPortDir()/name. False with
    // ErrorString() when either fails.
    bool Start(const QString& name = "ttySIM0");
    void Stop();  // closes the line and removes the link
    bool IsRunning() const { return line_.IsOpen(); }
    QString ErrorString() const { return error_; }
    QString Name() const { return name_; }
    QString LinkPath() const;                                // SimulatedPortDir()/name
    QString SlavePath() const { return line_.SlavePath(); }  // /dev/pts/N

    // The radio's state; changing it directly is fine (a test's "the radio is set to ...").
    RadioState& State() { return state_; }
    const RadioState& State() const { return state_; }
    SerialSettings Serial() const { return state_.serial; }
    void SetSerial(const SerialSettings& serial) { state_.serial = serial; }
    void SetSerial(int baud, SimParity parity) { state_.serial = {baud, parity}; }

    // Behaviour.
    void SetLatency(int ms) { latencyMs_ = qMax(0, ms); }
    int Latency() const { return latencyMs_; }
    // After its OK of a serial change the radio hears nothing for ms while it switches its
    // line (0, the default: it hears the next frame at once).
    void SetDeafAfterSerial(int ms) { deafAfterSerialMs_ = qMax(0, ms); }
    int DeafAfterSerial() const { return deafAfterSerialMs_; }
    void SetWriteReplyMode(WriteReplyMode mode) { writeReplyMode_ = mode; }
    WriteReplyMode GetWriteReplyMode() const { return writeReplyMode_; }
    // How long a partial frame waits for the rest (and an unframed run for more noise).
    void SetFrameTimeout(int ms) { frameTimeoutMs_ = qMax(1, ms); }
    // A Linux pseudo-terminal cannot show even parity apart from none unless the tool also
    // sets input parity checking (see LineReading); the tool does, so such a line is taken as
    // no parity (strict, the default). Lenient: it is heard by a radio at none or even, for a
    // program that sets even parity without input checking.
    void SetStrictParity(bool strict) { strictParity_ = strict; }
    bool Hears(const LineReading& line) const;

    // The radio is taken off the line and another put on, the line staying open (an adapter
    // that stays plugged in): for silentMs the radio hears nothing, answers nothing and sends
    // no signal level (an answer on its way is lost), then it answers as a radio with next's
    // settings and memory. A swap during a swap replaces it.
    void Swap(int silentMs, const RadioState& next);
    bool Swapping() const { return swapTimer_.isActive(); }

    // Faults.
    void SetDropEvery(int n) { dropEvery_ = qMax(0, n); }  // drop every n-th answer; 0: off
    void SetSplitReplies(bool on, int pauseMs = DEFAULT_SPLIT_PAUSE_MS,
                         int tailBytes = DEFAULT_SPLIT_TAIL);
    void SetEcho(bool on) { echo_ = on; }
    // A loopback plug and no radio: everything the tool sends comes straight back, at any line
    // settings, and nothing answers.
    void SetLoopback(bool on) { loopback_ = on; }
    bool Loopback() const { return loopback_; }
    void SetGarbage(const QByteArray& bytes) { garbage_ = bytes; }  // before each answer
    static QByteArray DefaultGarbage();
    void SetFlood(bool on);
    bool Flooding() const { return floodTimer_.isActive(); }
    void HangUp();   // closes the pseudo-terminal like an unplugged adapter; the link dangles
    bool Restore();  // a new pseudo-terminal under the same link name

    // The traffic record, oldest first.
    const QList<SimRecord>& Record() const { return record_; }
    QList<SimRecord> Received(int code = -1) const;  // heard command frames (of one code)
    QList<SimRecord> Sent(int code = -1) const;      // reply frames written (of one code)
    QList<SimRecord> Entries(SimWhat what) const;
    void ClearRecord() { record_.clear(); }
    double ElapsedMs() const;  // now, on the record's clock

  signals:
    void Recorded(const SimRecord& record);       // every entry
    void FrameReceived(const SimRecord& record);  // a heard command frame
    void ReplySent(const SimRecord& record);      // a reply frame written
    void SerialChanged(const SerialSettings& serial);
    void PortOpened();  // another process opened the port
    void SwapStarted(int silentMs);
    void SwapEnded();  // the next radio is on the line (State() holds it)

  private:
    struct Piece {
        QByteArray bytes;
        SimWhat what;
        int code;
        QString text;
    };
    struct Outgoing {
        double dueMs;
        QList<Piece> pieces;          // written together in one write
        std::function<void()> after;  // runs once they are out
        bool drop = false;            // recorded as dropped, not written
    };

    void OnBytes(const QByteArray& bytes, const LineReading& line);
    void OnFrameTimeout();
    void HandleItems(const QList<FrameScanner::Item>& items);
    void OnCommand(const FrameScanner::Item& item);
    void Answer(const RadioAnswer& answer);
    QList<Piece> ReplyPieces(const QList<QByteArray>& replies) const;
    void Schedule(Outgoing out);
    void SendDue();
    void WritePieces(const QList<Piece>& pieces);
    void RecordDropped(const QList<Piece>& pieces);
    void UpdateRssi();
    void SendRssi();
    void SendFlood();
    void ApplySerial(const SerialSettings& serial);
    void EndSwap();
    SimRecord Add(SimDir dir, SimWhat what, const QByteArray& bytes, double ms, bool heard,
                  int code, const QString& text);

    RadioState state_;
    PtyLine line_;
    FrameScanner scanner_;
    QString name_;
    QString linkTarget_;  // where our link points; removed only while it still does
    QString error_;

    int latencyMs_ = DEFAULT_LATENCY_MS;
    int deafAfterSerialMs_ = 0;
    double deafUntilMs_ = -1;  // on the record's clock: switching its line until then
    int frameTimeoutMs_ = DEFAULT_FRAME_TIMEOUT_MS;
    WriteReplyMode writeReplyMode_ = WriteReplyMode::Ok;
    bool strictParity_ = true;
    int dropEvery_ = 0;
    int answers_ = 0;
    bool split_ = false;
    int splitPauseMs_ = DEFAULT_SPLIT_PAUSE_MS;
    int splitTail_ = DEFAULT_SPLIT_TAIL;
    bool echo_ = false;
    bool loopback_ = false;
    QByteArray garbage_;
    RadioState nextRadio_;  // the radio that comes when the swap's silence ends

    QElapsedTimer clock_;
    std::chrono::steady_clock::time_point steadyStart_;
    QDateTime wallStart_;
    QList<SimRecord> record_;
    QList<Outgoing> outgoing_;  // by due time
    QTimer sendTimer_;
    QTimer frameTimer_;
    QTimer rssiTimer_;
    QTimer floodTimer_;
    QTimer swapTimer_;
    uint32_t noiseSeed_ = 0x2545F491;
    double floodCredit_ = 0;
    double floodLastMs_ = 0;
    int rssiCount_ = 0;
};
