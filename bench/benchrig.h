#pragma once

// The window with the real serial device and the real port list, against a simulated radio on
// a pseudo-terminal. The radio runs on a thread of its own, as a real radio is a device of its
// own: its work never sits in the window's event loop and its CPU time is counted apart. With
// pacing on, a relay between the two ends lets bytes through at the line's bit rate.

#include <QList>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <functional>
#include <memory>

#include "app/mainwindow.h"
#include "platform/filedialog.h"
#include "platform/langid.h"
#include "platform/messagebox.h"
#include "platform/portinfo.h"
#include "platform/qzcommdevice.h"
#include "sim/radiosim.h"

class PacedLine;

using BenchClock = std::chrono::steady_clock;

// Milliseconds from a to b.
double MsBetween(BenchClock::time_point a, BenchClock::time_point b);

// The port group's choices: bit-rate index 0..5 (1200..38400), parity index 0..2 (None, Odd,
// Even), and what they mean on the line.
int BaudAt(int baudIndex);
int IdleGapAt(int baudIndex);  // the window's own package interval at that rate
SimParity SimParityAt(int parityIndex);
int BitsPerByte(int parityIndex);  // start, 8 data, parity, stop: 10 for 8N1, 11 with parity
QString LineText(int baudIndex, int parityIndex);  // "9600 8N1", "19200 8E1"

class BenchBox : public IMessageBox {
  public:
    void Show(const QString& text) override { Texts.append(text); }
    QStringList Texts;
};

class BenchDialogs : public IFileDialogs {
  public:
    QString SaveFileName(const QString&) override { return {}; }
    QString OpenFileName(const QString&) override { return {}; }
};

class BenchLang : public ILangIdSource {
  public:
    uint16_t LangId() override { return 2052; }
};

// The system's port list, counting how often it is enumerated.
// The system's port list, counting how often it is read; the window reads it through the
// program's own watched lister, as it does without the bench.
class CountingPortLister : public IPortLister {
  public:
    QStringList PortNames() override {
        ++Enumerations;
        return inner_.PortNames();
    }
    QHash<QString, PortDetails> KnownDetails() override { return inner_.KnownDetails(); }
    int Enumerations = 0;

  private:
    SystemPortLister inner_;
};

class BenchRig : public QObject {
    Q_OBJECT
  public:
    explicit BenchRig(bool paced);
    ~BenchRig() override;

    bool Ready() const { return error_.isEmpty(); }
    QString Error() const { return error_; }
    bool Paced() const { return paced_ != nullptr; }

    TForm1& Form() { return *form_; }
    TQzCommDevice& Device() { return device_; }
    BenchBox& Box() { return box_; }
    CountingPortLister& Ports() { return ports_; }
    QString RadioPortName() const { return portName_; }
    QString RadioSlavePath();

    // Runs fn on the radio's thread and waits until it has run.
    void OnRadio(const std::function<void(RadioSim&)>& fn);
    int RadioLatency();
    double RadioThreadCpuMs();

    // Sets the radio to a line setting, then opens the window's port at another (or the same)
    // through the port group's boxes and Button1, as a user does.
    bool OpenAt(int baudIndex, int parityIndex);
    bool SetRadioLine(int baudIndex, int parityIndex);
    // Picks another port in the port box (the list read again) and opens it at a bit rate;
    // OpenAt then goes back to the radio's port.
    bool OpenOther(const QString& name, int baudIndex);
    void ClosePort();
    // A click as with the mouse: the button takes the focus, then its click handler runs.
    void Click(int button);

    // Runs the event loop until done() holds (checked every 2 ms) or timeoutMs passes.
    bool WaitFor(const std::function<bool()>& done, int timeoutMs);
    // Runs the event loop for ms, with nothing of ours waking it.
    void Run(int ms);

    // What the radio heard and answered, in arrival order, since the last ClearTraffic().
    const QList<SimRecord>& Commands() const { return commands_; }
    const QList<SimRecord>& Replies() const { return replies_; }
    void ClearTraffic();

  private:
    bool PickPort(const QString& name);

    QThread radioThread_;
    QObject* radioContext_ = nullptr;  // lives on the radio's thread
    RadioSim* radio_ = nullptr;
    PacedLine* paced_ = nullptr;
    QString portName_;
    QString error_;
    QList<SimRecord> commands_, replies_;

    BenchBox box_;
    BenchDialogs dialogs_;
    CountingPortLister ports_;
    WatchedPortLister watchedPorts_{ports_};
    BenchLang lang_;
    TQzCommDevice device_;
    std::unique_ptr<TForm1> form_;
};
