/*
 * Holds one serial connection to a radio and turns its signal-driven requests into calls that
 * block until an outcome is known. Packages from the device go to the dispatcher, whose replies
 * reach the request object, and Exchange waits in a local event loop for that object's signal. A
 * timeout, a lost port or a stop request ends the same wait. Open must come before Exchange, and
 * StopRequest is shared by all sessions of the process.
 */
#include "cli/session.h"

#include <QEventLoop>

#include "link/codes.h"
#include "serial/portcontrol.h"

QString ParityWord(TParity parity) {
    switch (parity) {
        case ptOddParity:
            return QStringLiteral("odd");
        case ptEvenParity:
            return QStringLiteral("even");
        case ptNoParity:
            break;
    }
    return QStringLiteral("none");
}

// Gives for example "9600 8E1" for 9600 baud with even parity. Eight data bits and one stop bit
// are fixed, matching what Open sets.
QString LineText(const LineSettings& line) {
    const char parity = line.parity == ptOddParity ? 'O' : line.parity == ptEvenParity ? 'E' : 'N';
    return QString::number(line.baud) + QStringLiteral(" 8") + QChar(parity) + u'1';
}

// The window's own tables of bit rates and idle gaps (serial/portcontrol.h).
int IdleGapMs(int baud) {
    return PackageIntervalForIndex(BaudIndex(baud));
}

// The table ends at its first 0. A rate that is not in it gives -1, which IdleGapMs passes on as
// it is.
int BaudIndex(int baud) {
    for (int i = 0; BaudForIndex(i) != 0; ++i)
        if (BaudForIndex(i) == baud) return i;
    return -1;
}

StopRequest& StopRequest::Instance() {
    static StopRequest instance;
    return instance;
}

void StopRequest::Request() {
    // The flag is set before the signal, so a call that begins later and missed the signal still
    // sees the request.
    requested_ = true;
    emit Requested_();
}

// The send path's window: no message line, and the port-not-open text is never shown (a
// request is not started while the port is closed).
class RadioSession::Host : public ILinkHost {
  public:
    void SetMessageLine(const QString&) override {}
    QString PortNotOpenText() const override { return QStringLiteral("port not open"); }
};

RadioSession::RadioSession(int timeoutMs) : timeoutMs_(timeoutMs), host_(std::make_unique<Host>()) {
    // The order matters: the link takes a reference to the host, and the request one to the link,
    // so each must exist before the next is built.
    link_ = std::make_unique<RadioLink>(device_, box_, *host_);
    dispatcher_ = std::make_unique<ReplyDispatcher>(device_, quietTimer_);
    request_ = std::make_unique<RadioRequest>(*link_);
    // This closes the path for answers: the request object sees every reply the dispatcher passes
    // on and signals Answered, for which Exchange waits.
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

void RadioSession::OnPackage(int notifyType) {
    dispatcher_->OnPackage(notifyType);
}

void RadioSession::Open(const QString& port, const LineSettings& line) {
    // An earlier connection is ended first, and the line settings are made while the device is
    // inactive.
    Close();
    device_.SetPortNo(port);
    device_.SetBaud(line.baud);
    device_.SetByteSize(8);
    device_.SetParity(line.parity);
    device_.SetStopBits(sbOneStopBit);
    device_.SetPackageInterval(IdleGapMs(line.baud));
    // Cleared before the device is activated, so a loss reported during opening is kept.
    lostCause_.clear();
    device_.SetActive(true);
    line_ = line;
}

void RadioSession::Close() {
    // A pending request is dropped before the port goes. Closing twice does no harm, and the
    // destructor relies on this too.
    request_->Cancel();
    if (device_.Active()) device_.SetActive(false);
}

int RadioSession::DefaultTimeoutMs(int commandBytes, int answerBytes) const {
    return AnswerWaitMs(line_.baud, line_.parity != ptNoParity, IdleGapMs(line_.baud),
                        commandBytes, answerBytes, LatencyAllowanceMs);
}

// The command's own limit wins, then the session's, then one worked out from the line speed and
// the sizes. Zero or less means not set. Ten parameter bytes count as 16 bytes to send.
int RadioSession::TimeoutFor(const CommandRequest& command) const {
    if (command.timeoutMs > 0) return command.timeoutMs;
    if (timeoutMs_ > 0) return timeoutMs_;
    return DefaultTimeoutMs(int(command.params.size()) + 6, LongestAnswerBytes(command.answeredBy));
}

RadioSession::Result RadioSession::Exchange(CommandRequest command, RadioReply* reply) {
    StopRequest& stop = StopRequest::Instance();
    if (stop.Requested()) return Result::Stopped;
    if (!device_.Active()) return Result::PortClosed;
    command.timeoutMs = TimeoutFor(command);
    QEventLoop loop;
    // NoAnswer is the starting value, so the timeout handler has only to end the loop.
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
    // When the request cannot start, no signal would come to end the loop, so it is not entered
    // and the frame is not counted.
    if (!request_->Start(command)) {
        result = Result::PortClosed;
    } else {
        ++framesSent_;
        loop.exec();
    }
    // Reached on all outcomes of the wait, so a stop or a lost port leaves no request pending. The
    // handlers refer to local variables and are disconnected before these go.
    request_->Cancel();
    for (const auto& c : {answered, timedOut, lost, stopped}) disconnect(c);
    return result;
}

// Ends early on a stop request or a lost port and does not say which, so a caller that cares must
// check afterwards. A stop that was already requested is tested first, since its signal has gone
// by.
void RadioSession::Pause(int ms) {
    StopRequest& stop = StopRequest::Instance();
    if (stop.Requested()) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    connect(&stop, &StopRequest::Requested_, &loop, &QEventLoop::quit);
    connect(&device_, &ICommDevice::DeviceLost, &loop, &QEventLoop::quit);
    loop.exec();
}
