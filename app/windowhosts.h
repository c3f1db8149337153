#pragma once

#include <QString>
#include <cstdint>

#include "app/profilehost.h"
#include "freq/blocksequences.h"
#include "link/radiolink.h"
#include "link/replies.h"
#include "serial/airchange.h"
#include "serial/detectscan.h"
#include "serial/portcontrol.h"

class TForm1;

// The window's side of each activity: small adapters the window owns, each reaching only the
// controls its activity needs. The activities know these interfaces, never the window.

class WindowLinkHost : public ILinkHost {
  public:
    explicit WindowLinkHost(TForm1& form) : form_(form) {}
    void SetMessageLine(const QString& text) override;  // status panel 2
    QString PortNotOpenText() const override;
    QString ByteRangeText(const QString& typed) const override;

  private:
    TForm1& form_;
};

// Each reply to its controls, the detection scan and the frequency tab.
class WindowReplyEffects {
  public:
    explicit WindowReplyEffects(TForm1& form) : form_(form) {}
    void OnReply(const RadioReply& reply);

  private:
    TForm1& form_;
};

// ComboBox2..ComboBox5 and Button1.
class WindowPortHost : public IPortHost {
  public:
    explicit WindowPortHost(TForm1& form) : form_(form) {}
    LineChoices CurrentLineChoices() const override;
    void ShowPortState(bool open) override;
    QString CauseText(const PortCause& cause) const override;

  private:
    TForm1& form_;
};

// ComboBox2 and ComboBox4 (bit rate and parity), ComboBox6 and ComboBox8, Memo1.
class WindowDetectHost : public IDetectHost {
  public:
    explicit WindowDetectHost(TForm1& form) : form_(form) {}
    int BaudIndex() const override;
    int ParityIndex() const override;
    void SelectLineCombination(int baudIndex, int parityIndex) override;
    void CopyToRadioSettings() override;
    void ClearLog() override;
    void AddLogLine(const QString& line) override;
    QString DetectRadioText() const override;
    QString ConnectOkText() const override;
    QString ConnectErrText() const override;

  private:
    TForm1& form_;
};

// Edit5, Button29 (start and stop) and Button1 (the port, locked while the change runs).
class WindowAirChangeHost : public IAirChangeHost {
  public:
    explicit WindowAirChangeHost(TForm1& form) : form_(form) {}
    QString ChannelText() const override;
    QString StartStopCaption() const override;
    void SetStartStopCaption(const QString& caption) override;
    void SetPortToggleEnabled(bool enabled) override;
    void SetMessageLine(const QString& text) override;  // status panel 2

  private:
    TForm1& form_;
};

// The frequency tab's messages in the window's language, and the blocks' progress (panel 3).
class WindowBlockHost : public IBlockHost {
  public:
    explicit WindowBlockHost(TForm1& form) : form_(form) {}
    QString BlockRunningText() const override;
    QString BlockNoAnswerText(uint8_t channel) const override;
    void BlockStep(bool write, uint8_t first, uint8_t channel) override;
    void BlockEnded(bool write, uint8_t first, uint8_t stoppedAt) override;

  private:
    TForm1& form_;
};

// The profile window's side of the main window: its port lent and handed back, what sends
// disabled meanwhile, and what the radio holds afterwards shown in the fields.
class WindowProfileHost : public IProfileHost {
  public:
    explicit WindowProfileHost(TForm1& form) : form_(form) {}
    std::optional<PortLoan> TakePort(QString* why) override;
    void GiveBackPort(const PortLoan& loan, const RadioHolds& holds) override;
    IFileDialogs& Dialogs() override;

  private:
    void ShowHolds(const RadioHolds& holds);
    TForm1& form_;
};
