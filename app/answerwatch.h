#pragma once

#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <cstdint>

#include "link/radiolink.h"
#include "link/replies.h"
#include "link/request.h"

// Status panel 1 and the action button beside the panels. Each command that the radio answers,
// sent by the person from the window (a frame of the send path marked SentBy::Person), waits
// for its answer (the window still sends and forgets: replies act by their code as before). No
// answer by the answer wait: the panel names the command and the line settings, and the button
// offers the detection scan; an answer to that command that comes later still counts (the value is
// on screen then). The radio's OK to a serial-settings command: the radio now listens at the new
// settings, the port does not; the panel says so and the button offers to set the port to them. It
// never reopens by itself.
class AnswerWatch : public QObject {
    Q_OBJECT
  public:
    // Watches what the link sends from now on.
    AnswerWatch(RadioLink& link, QLabel& panel, QWidget& strip, QObject* parent = nullptr);
    ~AnswerWatch() override;

    // Each valid reply, before the window acts on it: an effect may send the next frame.
    void OnReply(const RadioReply& reply);
    // The port was closed or reopened: a pending wait is moot. The offer goes once the port is
    // at the radio's settings.
    void PortChanged();
    void ApplyLanguage(int lang);

    // The commands watched, and the panel's text when one is not answered at line ("9600 8N1").
    static QList<uint8_t> WatchedCodes();
    static QString NoAnswerText(uint8_t code, const QString& line, int lang);
    // The wait of code at the port's current settings; 0 for a command the radio does not answer.
    int WaitMs(uint8_t code) const;
    QPushButton* ActionButton() const { return action_; }
    bool Offering() const { return note_ == Note::NewSettings; }
    int OfferedBaudIndex() const { return offerBaud_; }
    int OfferedParityIndex() const { return offerParity_; }

  signals:
    void DetectWanted();                                     // the button after no answer
    void UseSettingsWanted(int baudIndex, int parityIndex);  // the button after the OK

  private:
    enum class Note { None, NoAnswer, NewSettings };
    // A frame the send path wrote (one refused while the port is closed is not written).
    void OnSent(const SentFrame& frame);
    void OnAnswered(const RadioReply& reply);
    void Answered(CommandRequest command);  // a copy: it may be the one kept for late answers
    void EndOfferOncePortAtIt();
    void OnTimedOut();
    void OnAction();
    void Show();
    QString PortLine() const;

    RadioLink& link_;
    int sentObserver_;
    RadioRequest request_;
    QLabel& panel_;
    QPushButton* action_;
    Note note_ = Note::None;
    int lang_ = 0;
    uint8_t noteCode_ = 0;       // the command not answered
    CommandRequest unanswered_;  // it, while its answer may still come late
    int noteWaitMs_ = 0;
    QString noteLine_;  // the port's settings then, "9600 8N1"
    int offerBaud_ = -1, offerParity_ = -1;
};

// "9600 8N1": bit rate, data bits, parity N/O/E, stop bits of the device.
QString LineSettingsText(const ICommDevice& device);
// The radio's serial settings byte read back: bit-rate index 0..5 ("1200".."38400") and parity
// index 0..2 ("None", "Odd", "Even"); -1 for a value outside the tables.
int SerialByteBaudIndex(uint8_t settings);
int SerialByteParityIndex(uint8_t settings);
