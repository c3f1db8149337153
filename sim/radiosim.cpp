/*
 * Decides what a simulated radio hears on its pseudo-terminal, and writes and records what it
 * sends back. Arriving bytes pass the line check in OnBytes, are cut into items by the scanner,
 * and a command frame goes through Respond to change state_ and yield an answer. Answers wait in
 * outgoing_, sorted by due time, until SendDue writes or drops them and then runs their follow-up
 * step. Timers drive the latency, the partial-frame timeout, the signal level, the flood and the
 * swap silence, all on the owner's event loop. Due times, deafness and record entries share the
 * one clock read by ElapsedMs.
 */
#include "sim/radiosim.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "sim/simframe.h"

namespace {

constexpr uint8_t STOP_BYTE = 0x55;
constexpr int STOP_BURST_SIZE = 7;

// The match is exact: six or eight of these bytes in one item are recorded as garbage instead.
bool IsStopBurst(const QByteArray& bytes) {
    return bytes == QByteArray(STOP_BURST_SIZE, char(STOP_BYTE));
}

// Bits on the line per character: start, 8 data, parity, stop.
int BitsPerChar(const SerialSettings& s) {
    return s.parity == SimParity::None ? 10 : 11;
}

}  // namespace

RadioSim::RadioSim(QObject* parent) : QObject(parent) {
    qRegisterMetaType<SimRecord>();
    // The three starting points are taken together because Add converts a time on clock_ into
    // steady and wall time by adding it to them.
    clock_.start();
    steadyStart_ = std::chrono::steady_clock::now();
    wallStart_ = QDateTime::currentDateTime();
    // These three fire once per start and are armed again when needed; the signal level and flood
    // timers below repeat until stopped.
    for (QTimer* t : {&sendTimer_, &frameTimer_, &swapTimer_}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    rssiTimer_.setTimerType(Qt::PreciseTimer);
    rssiTimer_.setInterval(RSSI_INTERVAL_MS);
    floodTimer_.setTimerType(Qt::PreciseTimer);
    floodTimer_.setInterval(FLOOD_TICK_MS);
    connect(&sendTimer_, &QTimer::timeout, this, &RadioSim::SendDue);
    connect(&frameTimer_, &QTimer::timeout, this, &RadioSim::OnFrameTimeout);
    connect(&rssiTimer_, &QTimer::timeout, this, &RadioSim::SendRssi);
    connect(&floodTimer_, &QTimer::timeout, this, &RadioSim::SendFlood);
    connect(&swapTimer_, &QTimer::timeout, this, &RadioSim::EndSwap);
    connect(&line_, &PtyLine::BytesArrived, this, &RadioSim::OnBytes);
    connect(&line_, &PtyLine::PortOpened, this, &RadioSim::PortOpened);
}

RadioSim::~RadioSim() {
    Stop();
}

bool RadioSim::Start(const QString& name) {
    // Stopping comes first because Stop removes the link under the old name_, which is overwritten
    // below. After a bad name the radio is therefore stopped, with the old name_ still set.
    Stop();
    if (!PortLink::IsValidName(name)) {
        error_ = QString("bad port name '%1'").arg(name);
        return false;
    }
    name_ = name;
    return Restore();
}

void RadioSim::Stop() {
    HangUp();
    if (!name_.isEmpty()) PortLink::Remove(name_, linkTarget_);
    linkTarget_.clear();
}

QString RadioSim::LinkPath() const {
    return PortLink::Path(name_);
}

// name_ and linkTarget_ are kept, so Restore can publish under the same name and Stop can still
// remove the link. Clearing outgoing_ also discards the follow-up steps, so a serial change whose
// OK was still waiting never takes effect.
void RadioSim::HangUp() {
    line_.Close();
    outgoing_.clear();
    sendTimer_.stop();
}

bool RadioSim::Restore() {
    if (name_.isEmpty()) {
        error_ = "not started";
        return false;
    }
    if (!line_.Open(state_.serial.baud)) {
        error_ = line_.ErrorString();
        return false;
    }
    QString error;
    if (!PortLink::Publish(name_, line_.SlavePath(), &error)) {
        error_ = error;
        // Without its link the line is of no use to the tool, so it is closed again and
        // IsRunning() stays false after a failed start.
        line_.Close();
        return false;
    }
    linkTarget_ = line_.SlavePath();
    error_.clear();
    return true;
}

bool RadioSim::Hears(const LineReading& line) const {
    if (line.baud != state_.serial.baud) return false;
    switch (line.parity) {
        case LineReading::Parity::None:
            return state_.serial.parity == SimParity::None;
        case LineReading::Parity::Odd:
            return state_.serial.parity == SimParity::Odd;
        case LineReading::Parity::Even:
            return state_.serial.parity == SimParity::Even;
        // The line cannot tell none from even here. Strict takes it as none, so a radio at even
        // does not hear it; lenient lets both none and even hear it. A radio at odd hears it in
        // neither case.
        case LineReading::Parity::NoneOrEven:
            if (strictParity_) return state_.serial.parity == SimParity::None;
            return state_.serial.parity != SimParity::Odd;
    }
    return false;
}

// state_ stays the old radio's until EndSwap; only nextRadio_ changes here, so a second call
// simply overwrites it and restarts the silence. Clearing the queue also keeps the old radio's
// pending serial change from being applied to the next one. With 0 ms the swap still ends through
// the event loop, not inside this call.
void RadioSim::Swap(int silentMs, const RadioState& next) {
    nextRadio_ = next;
    outgoing_.clear();  // taken off the line before it could answer
    sendTimer_.stop();
    frameTimer_.stop();
    rssiTimer_.stop();
    scanner_.Flush();
    swapTimer_.start(qMax(0, silentMs));
    emit SwapStarted(qMax(0, silentMs));
}

void RadioSim::EndSwap() {
    scanner_.Flush();  // nothing heard in the silence belongs to the next radio
    const SerialSettings before = state_.serial;
    state_ = nextRadio_;
    // Any line switching still under way belonged to the radio that was taken off.
    deafUntilMs_ = -1;
    emit SwapEnded();
    if (state_.serial != before) emit SerialChanged(state_.serial);
    // The next state may already be in the receive test, in which case the signal level starts
    // without a command.
    UpdateRssi();
}

void RadioSim::SetSplitReplies(bool on, int pauseMs, int tailBytes) {
    split_ = on;
    splitPauseMs_ = qMax(0, pauseMs);
    splitTail_ = qMax(1, tailBytes);
}

QByteArray RadioSim::DefaultGarbage() {
    // A lone header byte, a stray second header byte, and a header whose length runs far past
    // what follows: noise a parser has to step over.
    return QByteArray::fromHex("00FF5513AA55AA7E");
}

void RadioSim::SetFlood(bool on) {
    // Switching on twice must not reset the credit and time of a running flood.
    if (on == floodTimer_.isActive()) return;
    if (on) {
        floodCredit_ = 0;
        floodLastMs_ = ElapsedMs();
        floodTimer_.start();
    } else {
        floodTimer_.stop();
    }
}

double RadioSim::ElapsedMs() const {
    return double(clock_.nsecsElapsed()) / 1e6;
}

SimRecord RadioSim::Add(SimDir dir, SimWhat what, const QByteArray& bytes, double ms, bool heard,
                        int code, const QString& text) {
    SimRecord r;
    r.ms = ms;
    // The fraction of a millisecond survives in the steady time but not in the wall time: 12.5 ms
    // becomes 12,500,000 ns there and 12 ms here.
    const auto offset = std::chrono::nanoseconds(qint64(ms * 1e6));
    r.steady =
        steadyStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(offset);
    r.wallTime = wallStart_.addMSecs(qint64(ms));
    r.dir = dir;
    r.what = what;
    r.bytes = bytes;
    r.heard = heard;
    r.code = code;
    r.text = text;
    // Appended before the signal, so a slot finds the entry in Record(). The caller gets its own
    // copy, which stays good even if a slot clears the record.
    record_.append(r);
    emit Recorded(r);
    return r;
}

QList<SimRecord> RadioSim::Received(int code) const {
    QList<SimRecord> list;
    for (const SimRecord& r : record_) {
        // Ignored commands are included, since OnCommand records them as commands too. A negative
        // code matches every code.
        if (r.what == SimWhat::Command && (code < 0 || r.code == code)) list.append(r);
    }
    return list;
}

QList<SimRecord> RadioSim::Sent(int code) const {
    QList<SimRecord> list;
    for (const SimRecord& r : record_) {
        // For sent entries, heard holds whether the write succeeded. Replies cut in two are
        // recorded as ReplyPart and so are not listed here.
        if (r.what == SimWhat::Reply && r.heard && (code < 0 || r.code == code)) list.append(r);
    }
    return list;
}

QList<SimRecord> RadioSim::Entries(SimWhat what) const {
    QList<SimRecord> list;
    for (const SimRecord& r : record_) {
        if (r.what == what) list.append(r);
    }
    return list;
}

void RadioSim::OnBytes(const QByteArray& bytes, const LineReading& line) {
    const double now = ElapsedMs();
    // This comes before every hearing check, so bytes return even during a swap, and none of them
    // reach the scanner.
    if (loopback_) {
        const bool written = line_.Write(bytes);
        Add(SimDir::Sent, SimWhat::Echo, bytes, ElapsedMs(), written, -1, "loopback");
        return;
    }
    const bool deaf = now < deafUntilMs_;
    if (Swapping() || deaf || !Hears(line)) {
        // A whole frame is named, so a log shows what the tool tried at the wrong settings.
        const bool frame = SimFrame::IsValidAt(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                               int(bytes.size())) &&
                           uint8_t(bytes.at(2)) + 4 == bytes.size();
        const QString why =
            Swapping() ? QString("no radio (swap)")
            : deaf     ? QString("switching its line")
                       : QString("line %1, radio %2").arg(line.Text(), SerialText(state_.serial));
        const QString text =
            QString("%1unheard: %2").arg(frame ? DescribeCommand(bytes) + " " : QString(), why);
        Add(SimDir::Received, SimWhat::Unheard, bytes, now, false,
            frame ? uint8_t(bytes.at(3)) : -1, text);
        return;
    }
    // The echo is written before the items are handled, because with zero latency the answer goes
    // out inside HandleItems and would otherwise overtake it.
    if (echo_) {
        const bool written = line_.Write(bytes);
        Add(SimDir::Sent, SimWhat::Echo, bytes, ElapsedMs(), written, -1, "echo");
    }
    HandleItems(scanner_.Feed(bytes, now));
    // Each arrival that leaves something pending restarts the wait, so the timeout counts from the
    // last bytes, not the first.
    if (scanner_.HasPending()) frameTimer_.start(frameTimeoutMs_);
}

void RadioSim::OnFrameTimeout() {
    HandleItems(scanner_.Flush());
}

void RadioSim::HandleItems(const QList<FrameScanner::Item>& items) {
    for (const FrameScanner::Item& item : items) {
        if (item.frame) {
            OnCommand(item);
        } else if (IsStopBurst(item.bytes)) {
            Add(SimDir::Received, SimWhat::StopBurst, item.bytes, item.firstMs, true, -1,
                "STOP_BURST");
        } else {
            Add(SimDir::Received, SimWhat::Garbage, item.bytes, item.firstMs, true, -1, "garbage");
        }
    }
}

void RadioSim::OnCommand(const FrameScanner::Item& item) {
    const uint8_t code = uint8_t(item.bytes.at(3));
    const bool ignored = state_.ignored.contains(code);
    const SimRecord r =
        Add(SimDir::Received, SimWhat::Command, item.bytes, item.firstMs, true, code,
            DescribeCommand(item.bytes) + (ignored ? QStringLiteral(" (ignored)") : QString()));
    // Sent before Respond runs, so a slot still sees the state from before the command.
    emit FrameReceived(r);
    if (ignored) return;
    const RadioAnswer answer = Respond(state_, item.bytes, writeReplyMode_);
    // Needed even when there are no replies, since any command may have changed the test state.
    UpdateRssi();
    if (!answer.replies.isEmpty()) Answer(answer);
}

QList<RadioSim::Piece> RadioSim::ReplyPieces(const QList<QByteArray>& replies) const {
    QList<Piece> pieces;
    if (!garbage_.isEmpty()) pieces.append({garbage_, SimWhat::Noise, -1, "noise before reply"});
    for (const QByteArray& reply : replies) {
        pieces.append({reply, SimWhat::Reply, uint8_t(reply.at(3)), DescribeReply(reply)});
    }
    return pieces;
}

void RadioSim::Answer(const RadioAnswer& answer) {
    std::function<void()> after;
    if (answer.newSerial) {
        const SerialSettings next = *answer.newSerial;
        // The OK must leave at the old settings, so the change is deferred until the answer is
        // out. The deaf time then counts from that moment, not from the command.
        after = [this, next] {
            ApplySerial(next);
            deafUntilMs_ = ElapsedMs() + deafAfterSerialMs_;
        };
    }
    Outgoing out{ElapsedMs() + latencyMs_, ReplyPieces(answer.replies), after};
    ++answers_;
    // Dropped answers count too: with 3, the 3rd, 6th and 9th are lost. A dropped answer keeps its
    // follow-up step, so the radio changes its serial settings even though the tool never sees the
    // OK.
    out.drop = dropEvery_ > 0 && answers_ % dropEvery_ == 0;
    const int total =
        std::accumulate(out.pieces.begin(), out.pieces.end(), 0,
                        [](int n, const Piece& p) { return n + int(p.bytes.size()); });
    if (!split_ || out.drop || total <= splitTail_) {
        Schedule(out);
        return;
    }
    // All but the last few bytes now, the rest after a pause longer than the tool's idle gap.
    Piece& last = out.pieces.last();
    // At least one byte of the last reply stays in part 1. A 7-byte reply with a tail of 2 is cut
    // 5 and 2; with a tail of 10 and noise in front it is cut 1 and 6.
    const int keep = int(last.bytes.size()) - qMin(splitTail_, int(last.bytes.size()) - 1);
    Piece tail{last.bytes.mid(keep), SimWhat::ReplyPart, last.code, last.text + " (part 2 of 2)"};
    last = {last.bytes.left(keep), SimWhat::ReplyPart, last.code, last.text + " (part 1 of 2)"};
    // The follow-up step moves to the second write, so the line settings do not change between the
    // two halves.
    Outgoing rest{out.dueMs + splitPauseMs_, {tail}, out.after};
    out.after = nullptr;
    Schedule(out);
    Schedule(rest);
}

void RadioSim::Schedule(Outgoing out) {
    // upper_bound places an entry behind those with the same due time, so answers due together
    // leave in the order they were made.
    const auto later =
        std::upper_bound(outgoing_.begin(), outgoing_.end(), out.dueMs,
                         [](double due, const Outgoing& o) { return due < o.dueMs; });
    outgoing_.insert(later, std::move(out));
    SendDue();
}

void RadioSim::SendDue() {
    while (!outgoing_.isEmpty() && outgoing_.first().dueMs <= ElapsedMs()) {
        // Taken off the queue before writing, as the signals and the follow-up step run code that
        // may change the queue.
        const Outgoing out = outgoing_.takeFirst();
        if (out.drop) {
            RecordDropped(out.pieces);
        } else {
            WritePieces(out.pieces);
        }
        if (out.after) out.after();
    }
    if (outgoing_.isEmpty()) return;
    const double wait = outgoing_.first().dueMs - ElapsedMs();
    // Rounded up: a wait of 0.3 ms becomes 1 ms. Rounding down would wake the timer before the
    // entry is due.
    sendTimer_.start(qMax(0, int(std::ceil(wait))));
}

void RadioSim::WritePieces(const QList<Piece>& pieces) {
    QByteArray burst;
    for (const Piece& p : pieces) burst += p.bytes;
    const bool written = line_.Write(burst);
    const double now = ElapsedMs();
    for (const Piece& p : pieces) {
        const SimRecord r = Add(SimDir::Sent, p.what, p.bytes, now, written, p.code, p.text);
        if (p.what == SimWhat::Reply && written) emit ReplySent(r);
    }
}

void RadioSim::RecordDropped(const QList<Piece>& pieces) {
    for (const Piece& p : pieces) {
        if (p.what != SimWhat::Reply) continue;
        Add(SimDir::Sent, SimWhat::Dropped, p.bytes, ElapsedMs(), false, p.code,
            p.text + " (dropped, not sent)");
    }
}

void RadioSim::ApplySerial(const SerialSettings& serial) {
    if (serial == state_.serial) return;
    state_.serial = serial;
    emit SerialChanged(serial);
}

void RadioSim::UpdateRssi() {
    const bool receiving = state_.test == RadioTest::Receive;
    // A running timer is left alone, or commands arriving during the test would keep pushing the
    // next level back.
    if (receiving && !rssiTimer_.isActive()) rssiTimer_.start();
    if (!receiving) rssiTimer_.stop();
}

void RadioSim::SendRssi() {
    // State() lets a caller end the test without a command, so the tick checks for itself.
    if (state_.test != RadioTest::Receive) {
        rssiTimer_.stop();
        return;
    }
    // A level that wanders a little, as a received signal does.
    static constexpr uint8_t LEVELS[] = {72, 75, 71, 78, 74, 69, 76, 73};
    const uint8_t level = LEVELS[rssiCount_++ % 8];
    const QByteArray bytes(1, char(level));
    Add(SimDir::Sent, SimWhat::Rssi, bytes, ElapsedMs(), line_.Write(bytes), -1,
        QString("RSSI %1").arg(level));
}

void RadioSim::SendFlood() {
    const double now = ElapsedMs();
    if (!line_.IsOpen() || Swapping()) {  // unplugged or no radio: nothing to flood
        // Moving the time on keeps the pause from building up credit that would go out as one huge
        // burst afterwards.
        floodLastMs_ = now;
        return;
    }
    // Bytes the line could have carried since the last tick. At 9600 without parity, 10 ms gives
    // 9.6: 9 are sent and 0.6 is kept, so the next tick has 10.2 and sends 10. Late ticks are made
    // up for in the same way.
    floodCredit_ += (now - floodLastMs_) * state_.serial.baud / BitsPerChar(state_.serial) / 1000;
    floodLastMs_ = now;
    const int count = int(floodCredit_);
    if (count <= 0) return;
    floodCredit_ -= count;
    QByteArray bytes(count, '\0');
    for (char& c : bytes) {
        noiseSeed_ = noiseSeed_ * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat much sooner.
        const uint8_t b = uint8_t(noiseSeed_ >> 24);
        c = char(b == STOP_BYTE ? 0x54 : b);  // never a header byte: the flood holds no frame
    }
    Add(SimDir::Sent, SimWhat::Flood, bytes, now, line_.Write(bytes), -1, "flood");
}
