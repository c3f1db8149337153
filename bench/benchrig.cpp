/*
 * Joins a simulated radio on its own thread to the real window on the caller's thread. The
 * constructor starts the radio, then the relay if paced, then the window, and picks the port in
 * it; a failed step leaves its text in error_, so check Ready() first. Calls reach the radio
 * through OnRadio, which blocks, while its records come back as queued signals and arrive only
 * when the event loop runs.
 */
#include "bench/benchrig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <ctime>

#include "bench/pacedline.h"
#include "serial/portcontrol.h"

double MsBetween(BenchClock::time_point a, BenchClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

int BaudAt(int baudIndex) {
    return BaudForIndex(baudIndex);
}

int IdleGapAt(int baudIndex) {
    return PackageIntervalForIndex(baudIndex);
}

SimParity SimParityAt(int parityIndex) {
    // Indexed unchecked, so parityIndex must be 0 to 2, in the same order as FRAMING in LineText.
    static constexpr SimParity PARITIES[] = {SimParity::None, SimParity::Odd, SimParity::Even};
    return PARITIES[parityIndex];
}

int BitsPerByte(int parityIndex) {
    // Eight bytes at 9600 bit/s thus take 8.33 ms without parity and 9.17 ms with it.
    return parityIndex == 0 ? 10 : 11;
}

QString LineText(int baudIndex, int parityIndex) {
    static const char* const FRAMING[] = {"8N1", "8O1", "8E1"};
    return QStringLiteral("%1 %2").arg(BaudAt(baudIndex)).arg(FRAMING[parityIndex]);
}

BenchRig::BenchRig(bool paced) {
    const qint64 pid = QCoreApplication::applicationPid();
    // The process id keeps two benches running at once from claiming the same port name.
    const QString radioName = QStringLiteral("ttyBENCH%1").arg(pid);
    radioThread_.setObjectName("radio");
    radioThread_.start();
    // No parent, because an object with one cannot be moved to another thread.
    radioContext_ = new QObject;
    radioContext_->moveToThread(&radioThread_);
    QMetaObject::invokeMethod(
        radioContext_,
        [&] {
            radio_ = new RadioSim;
            radio_->SetStrictParity(true);  // the radio tells even parity from none
            if (!radio_->Start(radioName)) {
                error_ = "simulated radio: " + radio_->ErrorString();
                return;
            }
            portName_ = radioName;
            if (!paced) return;
            paced_ = new PacedLine;
            const QString pacedName = radioName + "p";
            if (!paced_->Start(pacedName, radio_->SlavePath())) {
                error_ = "paced line: " + paced_->ErrorString();
                return;
            }
            portName_ = pacedName;
        },
        Qt::BlockingQueuedConnection);
    // form_ is still null on this path; the destructor copes with that, but Form() must not be
    // called.
    if (!error_.isEmpty()) return;
    // With this object as the receiver, the append runs on its thread, not the radio's, so the
    // lists need no lock.
    connect(radio_, &RadioSim::FrameReceived, this,
            [this](const SimRecord& r) { commands_.append(r); });
    connect(radio_, &RadioSim::ReplySent, this, [this](const SimRecord& r) { replies_.append(r); });

    TFormSeams seams;
    seams.messageBox = &box_;
    seams.fileDialogs = &dialogs_;
    seams.portLister = &watchedPorts_;
    seams.langIdSource = &lang_;
    seams.device = &device_;
    form_ = std::make_unique<TForm1>(seams);
    form_->show();
    form_->activateWindow();  // as on a desktop: the window has the focus
    QCoreApplication::processEvents();
    if (!PickPort(portName_)) error_ = "port " + portName_ + " not in the window's list";
}

BenchRig::~BenchRig() {
    // The window goes first, while the radio's end of its port still exists; the relay and the
    // radio are then deleted on the thread they live on.
    form_.reset();
    QMetaObject::invokeMethod(
        radioContext_,
        [this] {
            delete paced_;
            delete radio_;
        },
        Qt::BlockingQueuedConnection);
    radioContext_->deleteLater();
    radioThread_.quit();
    radioThread_.wait();
}

// Blocking makes it sound to capture the caller's locals by reference. Called from the radio's own
// thread it would deadlock.
void BenchRig::OnRadio(const std::function<void(RadioSim&)>& fn) {
    QMetaObject::invokeMethod(
        radioContext_, [&] { fn(*radio_); }, Qt::BlockingQueuedConnection);
}

int BenchRig::RadioLatency() {
    int ms = 0;
    OnRadio([&](RadioSim& r) { ms = r.Latency(); });
    return ms;
}

double BenchRig::RadioThreadCpuMs() {
    double ms = 0;
    OnRadio([&](RadioSim&) {
        timespec ts{};
        // This clock counts the calling thread, hence the hop. The value is a running total, so a
        // measurement takes the difference of two readings.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        ms = double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    });
    return ms;
}

bool BenchRig::PickPort(const QString& name) {
    EditCombo* box = form_->ComboBox1;
    int index = box->findText(name);
    if (index < 0) {
        form_->ComboBox1DropDown();  // the list is read again, as when the user opens it
        index = box->findText(name);
    }
    if (index < 0) return false;
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which stands for the user's choice, so it is
    // emitted by hand.
    emit box->activated(index);
    return device_.PortNo() == name;
}

QString BenchRig::RadioSlavePath() {
    QString path;
    OnRadio([&](RadioSim& r) { path = r.SlavePath(); });
    return path;
}

bool BenchRig::OpenOther(const QString& name, int baudIndex) {
    ClosePort();
    if (!PickPort(name)) return false;
    form_->ComboBox2->setCurrentIndex(baudIndex);
    form_->ComboBox4->setCurrentIndex(0);
    Click(1);
    Run(20);
    return device_.Active() && device_.PortNo() == name;
}

bool BenchRig::SetRadioLine(int baudIndex, int parityIndex) {
    const SerialSettings line{BaudAt(baudIndex), SimParityAt(parityIndex)};
    OnRadio([&](RadioSim& r) { r.SetSerial(line); });
    return true;
}

void BenchRig::Click(int button) {
    QPushButton* b = form_->Button(button);
    // click() alone would leave the focus where it was.
    b->setFocus(Qt::MouseFocusReason);
    b->click();
}

void BenchRig::ClosePort() {
    // Button 1 both opens and closes, so a click on a closed port would open it.
    if (device_.Active()) Click(1);
}

bool BenchRig::OpenAt(int baudIndex, int parityIndex) {
    ClosePort();
    if (device_.PortNo() != portName_ && !PickPort(portName_)) return false;
    form_->ComboBox2->setCurrentIndex(baudIndex);
    form_->ComboBox4->setCurrentIndex(parityIndex);
    Click(1);
    Run(20);  // the radio's end sees the open and starts empty
    return device_.Active() && device_.Baud() == BaudAt(baudIndex);
}

bool BenchRig::WaitFor(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    // Without this tick, processEvents could sleep past the deadline when no other event comes.
    tick.start(2);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void BenchRig::Run(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void BenchRig::ClearTraffic() {
    // Otherwise they would be delivered after the clear and counted with the next measurement.
    QCoreApplication::processEvents();  // records still queued from the radio's thread
    commands_.clear();
    replies_.clear();
}
