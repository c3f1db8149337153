#include "radio/session.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <array>

#include "link/codes.h"
#include "serial/portcontrol.h"

QString LineSettings::Text() const {
    return protocol::LineSettingsText(baud, int(parity));
}

QString LineSettings::ParityWord() const {
    return QString::fromLatin1(protocol::Parities[size_t(parity)].word);
}

// The window's table of idle gaps (serial/portcontrol.h).
int IdleGapMs(int baud) {
    return PackageIntervalForIndex(protocol::BitRateIndex(baud));
}

int QuietMs(const LineSettings& line) {
    constexpr int kLeastMs = 2;
    const int bits = 10 + (line.parity != ptNoParity ? 1 : 0);
    // 14 quarters are 3.5 characters, so the division is by 4 * baud and rounds up: 9600 bit/s
    // without parity gives 140000 / 38400 = 3.6, so 4 ms.
    const int quarterCharacters = 14;  // 3.5 character times
    const int ms = (quarterCharacters * bits * 1000 + 4 * line.baud - 1) / (4 * line.baud);
    return std::max(ms, kLeastMs);
}
namespace {
thread_local StopRequest* threadStop = nullptr;
}  // namespace

StopRequest& StopRequest::Instance() {
    static StopRequest program;
    return threadStop ? *threadStop : program;
}

void StopRequest::Request() {
    // The flag is set before the signal, so a slot it runs finds Requested() true; it stays set,
    // and later pauses end at once until Clear().
    requested_ = true;
    emit Requested_();
}

// Scopes nest, each putting back the one before it, so they must end in reverse order and on the
// thread that made them.
StopRequest::Scope::Scope(StopRequest& stop) : previous_(threadStop) {
    threadStop = &stop;
}

StopRequest::Scope::~Scope() {
    threadStop = previous_;
}

// The send path's window: no message line, and the port-not-open text is never shown (a
// request is not started while the port is closed).
class RadioSession::Host : public ILinkHost {
  public:
    void SetMessageLine(const QString&) override {}
    QString PortNotOpenText() const override { return QStringLiteral("port not open"); }
};

RadioSession::RadioSession(int timeoutMs, int paceMs)
    : timeoutMs_(timeoutMs), paceMs_(paceMs), host_(std::make_unique<Host>()) {
    link_ = std::make_unique<RadioLink>(device_, box_, *host_);
    dispatcher_ = std::make_unique<ReplyDispatcher>(device_, quietTimer_);
    request_ = std::make_unique<RadioRequest>(*link_);
    dispatcher_->Replies().Add([this](const RadioReply& reply) { request_->OnReply(reply); });
    quietTimer_.setSingleShot(true);
    // The dispatcher's own names; kept here only, so they are renamed in one place.
    connect(&quietTimer_, &QTimer::timeout, this, [this] { dispatcher_->OnQuietTimeout(); });
    connect(&device_, &ICommDevice::Package, this, &RadioSession::OnPackage);
    quietEnds_.setSingleShot(true);
    quietEnds_.setTimerType(Qt::PreciseTimer);
    idleGap_.setSingleShot(true);
    connect(&idleGap_, &QTimer::timeout, this, &RadioSession::OnIdleGap);
    connect(&device_, &ICommDevice::DeviceLost, this,
            [this](const PortCause& cause) { lostCause_ = cause; });
    Made().Notify(*this);
}

Observers<RadioSession&>& RadioSession::Made() {
    static Observers<RadioSession&> made;
    return made;
}

RadioSession::~RadioSession() {
    Close();
}

// The device hands on every read at once (its package interval is 0): whole frames are found
// here as their last byte comes in. A line error goes to the dispatcher's discard rule.
void RadioSession::OnPackage(int notifyType) {
    std::array<char, ICommDevice::PackageSize> buffer;
    const int n =
        device_.ReadPackage(reinterpret_cast<uint8_t*>(buffer.data()), int(buffer.size()));
    if (n > 0) {
        sinceHeard_.start();
        StartQuiet();
        idleGap_.start(IdleGapMs(line_.baud));
    }
    const QList<QByteArray> frames = collector_.Add(QByteArray(buffer.data(), qMax(n, 0)));
    // The rest of a frame whose start is in is read byte by byte, so its end is seen at once.
    device_.SetAwaitedBytes(collector_.BytesToCome());
    if (frames.isEmpty() || (notifyType & EV_LINE_ERROR)) {
        dispatcher_->HandlePackage(nullptr, 0, notifyType);  // keeps the quiet timer's count
        if (notifyType & EV_LINE_ERROR) return;
    }
    for (const QByteArray& frame : frames) HandleFrame(frame);
}

void RadioSession::HandleFrame(const QByteArray& frame) {
    if (!expectedCopy_.isEmpty() && frame == expectedCopy_) {
        // Cleared at the first match, so only one copy is taken out; the same bytes coming again
        // are handed on.
        expectedCopy_.clear();
        copySeen_ = true;
        return;
    }
    dispatcher_->HandlePackage(reinterpret_cast<const uint8_t*>(frame.constData()),
                               int(frame.size()), EV_PACKAGE);
}

// What never became a frame is shown to the dispatcher's watchers as the package it was.
void RadioSession::OnIdleGap() {
    const QByteArray rest = collector_.TakeRest();
    if (!rest.isEmpty())
        dispatcher_->HandlePackage(reinterpret_cast<const uint8_t*>(rest.constData()),
                                   int(rest.size()), EV_PACKAGE);
}

void RadioSession::AwaitQuiet() {
    if (!quietEnds_.isActive()) return;
    QEventLoop loop;
    connect(&quietEnds_, &QTimer::timeout, &loop, &QEventLoop::quit);
    RunUntilQuit(loop);
}

void RadioSession::StartQuiet() {
    const qint64 ms =
        std::max<qint64>(std::max(QuietMs(line_), paceMs_), lineSwitch_.remainingTime());
    quietEnds_.start(int(ms));
}

void RadioSession::HoldForLineSwitch(const LineSettings& to) {
    if (!sinceHeard_.isValid()) return;
    const qint64 holdMs = std::max({QuietMs(line_), QuietMs(to), paceMs_, LineSwitchMs});
    // Whole milliseconds since the OK, rounded down: the hold is never shorter.
    lineSwitch_ =
        QDeadlineTimer(std::max<qint64>(holdMs - sinceHeard_.elapsed(), 0), Qt::PreciseTimer);
    StartQuiet();
}

void RadioSession::Open(const QString& port, const LineSettings& line) {
    Close();
    // The quiet holds across a reopen of the same port: the radio on it heard the last frame.
    if (port != device_.PortNo()) quietEnds_.stop();
    device_.SetPortNo(port);
    device_.SetBaud(line.baud);
    device_.SetByteSize(8);
    device_.SetParity(line.parity);
    device_.SetStopBits(sbOneStopBit);
    device_.SetPackageInterval(0);
    lostCause_ = {};
    collector_.TakeRest();
    idleGap_.stop();
    device_.SetActive(true);
    line_ = line;
}

void RadioSession::Close() {
    request_->Cancel();
    if (device_.Active()) device_.SetActive(false);
}

int RadioSession::DefaultTimeoutMs(int commandBytes, int answerBytes) const {
    return AnswerWaitMs(line_.baud, line_.parity != ptNoParity, IdleGapMs(line_.baud), commandBytes,
                        answerBytes, AnswerMarginMs);
}

int RadioSession::TimeoutFor(const CommandRequest& command) const {
    if (command.timeoutMs > 0) return command.timeoutMs;
    if (timeoutMs_ > 0) return timeoutMs_;
    return DefaultTimeoutMs(int(command.params.size()) + 6, LongestAnswerBytes(command.answeredBy));
}

// While the line is not known to echo, only the detect command's copy is looked for: any
// other command's copy can equal its true answer (a channel read of a radio on channel 0).
void RadioSession::ExpectCopy(const CommandRequest& command) {
    copySeen_ = false;
    const bool look =
        echo_ == Echo::Echoes || (echo_ == Echo::Unknown && command.code == CMD_DETECT);
    expectedCopy_ = look ? RadioRequest::Frame(command) : QByteArray();
}

// Settled once and then kept. A copy proves an echo even if no answer followed; a detect with
// neither copy nor answer leaves it Unknown, since a silent line shows nothing.
void RadioSession::LearnEcho(const CommandRequest& command, Result result) {
    if (echo_ != Echo::Unknown || command.code != CMD_DETECT) return;
    if (copySeen_)
        echo_ = Echo::Echoes;
    else if (result == Result::Answered)
        echo_ = Echo::None;
}

RadioSession::Result RadioSession::Exchange(CommandRequest command, RadioReply* reply) {
    command.timeoutMs = TimeoutFor(command);
    // The quiet comes before the copy is expected, so a late frame heard during it is not taken
    // for the echo, and before the clock starts, so LastAnswerMs() leaves it out.
    AwaitQuiet();
    ExpectCopy(command);
    QElapsedTimer clock;
    clock.start();
    const Result result = Await(command, reply, true);
    if (result == Result::Answered) lastAnswerMs_ = int(clock.elapsed());
    expectedCopy_.clear();
    LearnEcho(command, result);
    return result;
}

RadioSession::Result RadioSession::Ask(const CommandRequest& command, RadioReply* reply) {
    const Result first = Exchange(command, reply);
    // Only silence earns a second ask: a lost port and a stop go straight back.
    if (first != Result::NoAnswer) return first;
    ++asksRepeated_;
    const Result second = Exchange(command, reply);
    if (second == Result::Answered && !command.firstParam) {
        CommandRequest late = command;
        // Exchange resolves the timeout on its own copy, while Await takes the command as given.
        // With no late answer the wait below lasts the full timeout, and its outcome is ignored.
        late.timeoutMs = TimeoutFor(command);
        Await(late, nullptr, false);
    }
    return second;
}

RadioSession::Result RadioSession::ExchangeDespiteStop(const CommandRequest& command,
                                                       RadioReply* reply) {
    heedStop_ = false;
    const Result result = Exchange(command, reply);
    heedStop_ = true;
    return result;
}

RadioSession::Result RadioSession::Await(const CommandRequest& command, RadioReply* reply,
                                         bool send) {
    StopRequest& stop = StopRequest::Instance();
    if (heedStop_ && stop.Requested()) return Result::Stopped;
    if (!device_.Active()) return Result::PortClosed;
    QEventLoop loop;
    // A timeout only quits the loop, so this initial value is what it returns.
    Result result = Result::NoAnswer;
    const auto answered =
        connect(request_.get(), &RadioRequest::Answered, &loop, [&](const RadioReply& r) {
            if (reply) *reply = r;
            result = Result::Answered;
            loop.quit();
        });
    const auto timedOut =
        connect(request_.get(), &RadioRequest::TimedOut, &loop, &QEventLoop::quit);
    const auto lost = connect(&device_, &ICommDevice::DeviceLost, &loop, [&] {
        result = Result::PortClosed;
        loop.quit();
    });
    // loop is the context, so a Request from another thread is queued to this one and result is
    // written here alone.
    const auto stopped = connect(&stop, &StopRequest::Requested_, &loop, [&] {
        if (!heedStop_) return;
        result = Result::Stopped;
        loop.quit();
    });
    if (!send) {
        request_->Await(command);
        loop.exec();
    } else if (!request_->Start(command)) {
        result = Result::PortClosed;
    } else {
        ++framesSent_;
        loop.exec();
    }
    // The slots write to locals of this call, so the request is ended and they are cut before it
    // returns.
    request_->Cancel();
    for (const auto& c : {answered, timedOut, lost, stopped}) disconnect(c);
    return result;
}

void RadioSession::Pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    RunUntilQuit(loop);
}

void RadioSession::RunUntilQuit(QEventLoop& loop) {
    StopRequest& stop = StopRequest::Instance();
    if (stop.Requested()) return;
    connect(&stop, &StopRequest::Requested_, &loop, &QEventLoop::quit);
    connect(&device_, &ICommDevice::DeviceLost, &loop, &QEventLoop::quit);
    loop.exec();
}
