#pragma once

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <array>
#include <memory>

#include "app/answerwatch.h"
#include "app/blockprogress.h"
#include "app/langtable.h"
#include "app/lastfolder.h"
#include "app/owntexts.h"
#include "app/qttexts.h"
#include "app/reopen.h"
#include "app/widgets.h"
#include "app/windowhosts.h"
#include "freq/blocksequences.h"
#include "link/radiolink.h"
#include "link/replies.h"
#include "platform/commdevice.h"
#include "platform/filedialog.h"
#include "platform/langid.h"
#include "platform/messagebox.h"
#include "platform/portinfo.h"
#include "serial/airchange.h"
#include "serial/detectscan.h"
#include "serial/portcontrol.h"

class FrequencyWiring;
class MenuKeys;
class ProfileWindow;
class ToolHooks;
class TrafficMonitor;

// The seams of the window; a null entry means the real one.
struct TFormSeams {
    IMessageBox* messageBox = nullptr;
    IFileDialogs* fileDialogs = nullptr;
    IPortLister* portLister = nullptr;
    ILangIdSource* langIdSource = nullptr;
    ICommDevice* device = nullptr;
};

// The one window of the tool. It owns the controls, the timers and the serial device; the
// handlers are short and hand the work to the link, serial and frequency classes.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(TFormSeams seams = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    int LangIndex = 0;
    void ApplyLanguage(int index);
    QString Text(TxtId row) const { return LangText(row, LangIndex); }

    // Handlers, named after their control and event.
    void FormShow();
    bool FormCloseQuery();
    void ComboBox1Change();
    void ComboBox1DropDown();
    void ComboBox2Change();
    void ComboBox9Change();
    void Button1Click();
    void Button2Click();
    void Button3Click() {}
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button12Click();
    void Button13Click();
    void Button14Click();
    void Button15Click();
    void Button16Click();
    void Button17Click();
    void Button18Click();
    void Button19Click();
    void Button20Click();
    void Button21Click();
    void Button22Click();
    void Button23Click();
    void Button24Click();
    void Button25Click();
    void Button26Click();
    void Button27Click();
    void Button28Click();
    void Button29Click();
    void N2Click();
    void N3Click();
    void English1Click();
    void N5Click();
    void N6Click();
    void N8Click();
    void TrafficMonitorItemClick();
    void StationItemClick();
    void ProfileItemClick();
    void SignalItemClick();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void Timer4Timer();
    void QzCommDevice1Package(int notifyType);
    void QzCommDevice1CommNotify(int) {}
    void QzCommDevice1Lost(const PortCause& cause);
    // The offer beside status panel 1: the port to the radio's new bit rate and parity.
    void UseRadioSettingsClick(int baudIndex, int parityIndex);

    ICommDevice& QzCommDevice1() const { return *device_; }
    RadioLink& Link() { return *link_; }
    ReplyDispatcher& Dispatcher() { return *dispatcher_; }
    DetectScan& Detect() { return *detect_; }
    AirChange& AirChanger() { return *air_; }
    FrequencyWiring& Frequencies() { return *freq_; }
    AnswerWatch& Answers() { return *answers_; }
    BlockProgress& Progress() { return *progress_; }
    PortControl& Port() { return *port_; }
    IFileDialogs& FileDialogs() { return *lastFolder_; }
    ProfileWindow* Profiles() const { return profileWindow_; }  // null until first opened
    QString MessageLine() const;
    // Button1's caption for the port's state; a closed port also ends the frequency blocks.
    void ShowPortState(bool open);
    TrafficMonitor* Monitor() const { return monitor_; }  // null until first opened
    // A tool window of its own module by name ("signal", "station"), null until first opened.
    QWidget* Tool(const QString& name) const;
    QString ConfigFile() const { return configFile_; }  // the file last loaded or saved

    // Controls, by their names.
    QLabel* Image1;
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5, *GroupBox6, *GroupBox7,
        *GroupBox8, *GroupBox9, *GroupBox10, *GroupBox11, *GroupBox12, *GroupBox13, *GroupBox14,
        *GroupBox15;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label42, *Label43;
    std::array<QLabel*, 42> Labels{};  // Label6 .. Label41 by number (index = number)
    EditCombo *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox4, *ComboBox5, *ComboBox6, *ComboBox7,
        *ComboBox8, *ComboBox9, *ComboBox10;
    std::array<QPushButton*, 30> Buttons{};  // Button1 .. Button29 by number
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;
    UpDown *UpDown1, *UpDown2, *UpDown3;
    std::array<QLineEdit*, 33> TxEdits{}, RxEdits{};  // by channel 1..32
    LogMemo* Memo1;
    QTabWidget* PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3;
    std::array<QLabel*, 4> StatusPanels{};
    QMenu *N1, *N4, *N7;
    QAction *N2, *N3, *English1, *N5, *N6, *N8;
    QMenu* ToolsMenu;  // after the original menus
    QAction* TrafficMonitorItem;
    QAction* SignalItem;
    QAction* ReopenItem;  // reopen the port when its device comes back; on by default
    QAction* StationItem;
    QAction* ProfileItem;  // the profile window
    QTimer *Timer1, *Timer2, *Timer3, *Timer4;

    QPushButton* Button(int n) const { return Buttons[n]; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Done just after the first paint; at the latest this long after the window was shown.
    static constexpr int kFirstSightFallbackMs = 1000;
    void AfterFirstSight();
    void CreateControls();
    void CreatePortGroup(QWidget* client);
    void CreateDetectGroup(QWidget* client);
    void CreateParametersTab();
    void CreateFrequencyTab();
    void CreateFrequencyGroup(QGroupBox* group, int firstChannel, int firstLabel);
    void CreateFactoryTab();
    void CreateStatusBar();
    void CreateMenu();
    void CreateTimers();
    void WireEvents();
    void FillPortList();
    void ChooseStartupLanguage();
    void CheckLanguageItem(QAction* item);
    void ApplyLanguageFont();
    // The person's commands: sent and forgotten, and watched for their answer.
    void SendCommand(uint8_t code, int paramCount, const std::function<void(uint8_t*)>& fillParams);
    void SendParamCommand(uint8_t code, uint8_t param);
    // The channel parameters of a typed channel; a number outside 0..255 is refused.
    void WriteTypedChannel(uint8_t* params, const QString& text) const;
    void ShowLinkState();
    void ShowPortDetails();
    void ShowConfigFile(const QString& file);
    // Shows the tool window name (made the first time, its module loaded then) titled title
    // in the message that says it cannot open.
    void ShowTool(const QString& name, const QString& title);

    QPushButton* NewButton(int n, QWidget* parent, int x, int y, int w = 75, int h = 25);
    EditCombo* NewCombo(const char* name, QWidget* parent, int x, int y, int w,
                        const QStringList& items, int selected);
    QLineEdit* NewEdit(const char* name, QWidget* parent, int x, int y, int w, const QString& text);
    QLabel* NewLabel(const char* name, QWidget* parent, int x, int y, const QString& caption);
    QGroupBox* NewGroup(const char* name, QWidget* parent, int x, int y, int w, int h);
    template <class F>
    void OnClick(int button, F handler);
    template <class F>
    auto Guard(F f);

    std::unique_ptr<IMessageBox> ownBox_;
    std::unique_ptr<IFileDialogs> ownDialogs_;
    std::unique_ptr<IPortLister> ownLister_;
    std::unique_ptr<ILangIdSource> ownLangId_;
    std::unique_ptr<ICommDevice> ownDevice_;
    IMessageBox* box_;
    IFileDialogs* dialogs_;
    IPortLister* lister_;
    ILangIdSource* langId_;
    ICommDevice* device_;

    std::unique_ptr<LastFolderDialogs> lastFolder_;
    WindowLinkHost linkHost_{*this};
    WindowReplyEffects replyEffects_{*this};
    WindowPortHost portHost_{*this};
    WindowDetectHost detectHost_{*this};
    WindowAirChangeHost airChangeHost_{*this};
    WindowBlockHost blockHost_{*this};
    std::unique_ptr<RadioLink> link_;
    std::unique_ptr<AnswerWatch> answers_;     // status panel 1
    std::unique_ptr<BlockProgress> progress_;  // status panel 3
    std::unique_ptr<ReplyDispatcher> dispatcher_;
    std::unique_ptr<PortControl> port_;
    std::unique_ptr<DetectScan> detect_;
    std::unique_ptr<AirChange> air_;
    std::unique_ptr<FrequencyWiring> freq_;
    WindowReopenHost reopenHost_{*this};
    std::unique_ptr<PortReopener> reopen_;
    QHash<QString, PortDetails> knownPorts_;  // read with the port list
    TrafficMonitor* monitor_ = nullptr;
    WindowProfileHost profileHost_{*this};
    ProfileWindow* profileWindow_ = nullptr;
    bool closeAfterProfileRun_ = false;  // the window was closed while a run went on
    QHash<QString, ToolHooks*> tools_;  // the tool windows of their own modules, once opened
    QString configFile_;
    QtOwnTexts qtTexts_;
    bool afterFirstSightDone_ = false;
    bool shownOnce_ = false;
};

// The one window, reachable from everywhere.
extern TForm1* Form1;
