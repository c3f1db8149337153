#include "radio/session.h"

#include <QElapsedTimer>
#include <QEventLoop>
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

namespace {
thread_local StopRequest* threadStop = nullptr;
}  // namespace

StopRequest& StopRequest::Instance() {
    static StopRequest program;
    return threadStop ? *threadStop : program;
}

void StopRequest::Request() {
    requested_ = true;
    emit Requested_();
}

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

RadioSession::RadioSession(int timeoutMs) : timeoutMs_(timeoutMs), host_(std::make_unique<Host>()) {
    link_ = std::make_unique<RadioLink>(device_, box_, *host_);
    dispatcher_ = std::make_unique<ReplyDispatcher>(device_, quietTimer_);
    request_ = std::make_unique<RadioRequest>(*link_);
    dispatcher_->Replies().Add([this](const RadioReply& reply) { request_->OnReply(reply); });
    quietTimer_.setSingleShot(true);
    // The dispatcher's own names; kept here only, so they are renamed in one place.
    connect(&quietTimer_, &QTimer::timeout, this, [this] { dispatcher_->OnQuietTimeout(); });
    connect(&device_, &ICommDevice::Package, this, &RadioSession::OnPackage);
    connect(&device_, &ICommDevice::DeviceLost, this,
            [this](const QString& cause) { lostCause_ = cause; });
}

RadioSession::~RadioSession() {
    Close();
}

// The package is read here, so the copy of the frame just sent can be taken out first.
void RadioSession::OnPackage(int notifyType) {
    std::array<char, ReplyDispatcher::ReceiveBufferSize> buffer;
    const int n =
        device_.ReadPackage(reinterpret_cast<uint8_t*>(buffer.data()), int(buffer.size()));
    QByteArray package(buffer.data(), qMax(n, 0));
    if (!expectedCopy_.isEmpty()) {
        const qsizetype at = package.indexOf(expectedCopy_);
        if (at >= 0) {
            package.remove(at, expectedCopy_.size());
            expectedCopy_.clear();
            copySeen_ = true;
        }
    }
    dispatcher_->HandlePackage(reinterpret_cast<const uint8_t*>(package.constData()),
                               int(package.size()), notifyType);
}

void RadioSession::Open(const QString& port, const LineSettings& line) {
    Close();
    device_.SetPortNo(port);
    device_.SetBaud(line.baud);
    device_.SetByteSize(8);
    device_.SetParity(line.parity);
    device_.SetStopBits(sbOneStopBit);
    device_.SetPackageInterval(IdleGapMs(line.baud));
    lostCause_.clear();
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

void RadioSession::LearnEcho(const CommandRequest& command, Result result) {
    if (echo_ != Echo::Unknown || command.code != CMD_DETECT) return;
    if (copySeen_)
        echo_ = Echo::Echoes;
    else if (result == Result::Answered)
        echo_ = Echo::None;
}

RadioSession::Result RadioSession::Exchange(CommandRequest command, RadioReply* reply) {
    command.timeoutMs = TimeoutFor(command);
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
    if (first != Result::NoAnswer) return first;
    ++asksRepeated_;
    const Result second = Exchange(command, reply);
    if (second == Result::Answered && !command.firstParam) {
        CommandRequest late = command;
        late.timeoutMs = TimeoutFor(command);
        Await(late, nullptr, false);
    }
    return second;
}

RadioSession::Result RadioSession::Await(const CommandRequest& command, RadioReply* reply,
                                         bool send) {
    StopRequest& stop = StopRequest::Instance();
    if (stop.Requested()) return Result::Stopped;
    if (!device_.Active()) return Result::PortClosed;
    QEventLoop loop;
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
    const auto stopped = connect(&stop, &StopRequest::Requested_, &loop, [&] {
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
    request_->Cancel();
    for (const auto& c : {answered, timedOut, lost, stopped}) disconnect(c);
    return result;
}

void RadioSession::Pause(int ms) {
    StopRequest& stop = StopRequest::Instance();
    if (stop.Requested()) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    connect(&stop, &StopRequest::Requested_, &loop, &QEventLoop::quit);
    connect(&device_, &ICommDevice::DeviceLost, &loop, &QEventLoop::quit);
    loop.exec();
}
