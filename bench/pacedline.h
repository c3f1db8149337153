#pragma once

// A serial line that takes its time. A pseudo-terminal hands bytes over at once whatever bit
// rate is set on it; this relay sits between the tool's port and the simulated radio's and
// lets each byte through only when it would have finished on a real line: one character time
// (start, data, parity and stop bits at the tool's bit rate) after the previous one, in each
// direction on its own. The radio sees the tool's line settings as the tool set them.
//
//   tool  <->  [pseudo-terminal published as the port]  relay  [the radio's pseudo-terminal]

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <memory>

class QSocketNotifier;

class PacedLine : public QObject {
    Q_OBJECT
  public:
    explicit PacedLine(QObject* parent = nullptr);
    ~PacedLine() override;

    // Makes the tool's pseudo-terminal, publishes it as the port name and connects it to the
    // radio's terminal at radioSlavePath. False with ErrorString() on failure.
    bool Start(const QString& portName, const QString& radioSlavePath);
    void Stop();
    QString ErrorString() const { return error_; }

  private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        char byte;
        Clock::time_point due;  // when its last bit is on the line
    };
    struct Direction {
        int outFd = -1;
        std::deque<Pending> pending;
        Clock::time_point lineFree{};
    };

    void OnToolReadable();
    void OnRadioReadable();
    void OnTick();
    void Queue(Direction& d, const QByteArray& bytes);
    void SendDue(Direction& d, Clock::time_point now);
    void Arm();
    void MirrorSettings();
    Clock::duration CharTime() const;
    bool Fail(const QString& what);

    int toolMaster_ = -1;
    int toolSlaveHeld_ = -1;  // keeps the tool's terminal up while the tool has it closed
    int radioSide_ = -1;
    int timer_ = -1;  // timerfd: wakes on the due time to the microsecond
    QString portName_, linkTarget_, error_;
    Direction toRadio_, toTool_;
    std::unique_ptr<QSocketNotifier> toolNotifier_, radioNotifier_, timerNotifier_;
};
