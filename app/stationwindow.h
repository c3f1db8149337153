#pragma once

#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "app/toolmodule.h"
#include "platform/commdevice.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/portinfo.h"
#include "radio/outcome.h"
#include "radio/stationrun.h"
#include "records/finished.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;
class RecordStore;
class StationTile;
class TileFlow;

// The production station: a profile applied to (or checked against) a radio on each of
// several ports at once, one radio after another on each, with a tile per slot that shows the
// bench how each one went. It never uses the port the main window has open.
class StationWindow : public QWidget, public ToolHooks {
    Q_OBJECT
  public:
    StationWindow(IFileDialogs& dialogs, IMessageBox& box, IPortLister& ports,
                  const ICommDevice& mainPort, QWidget* parent);
    ~StationWindow() override;

    QWidget* Window() override { return this; }
    void ApplyLanguage(int lang) override;
    QSize sizeHint() const override;
    bool Running() const;
    // Ends every slot and waits until each has stopped; no-op when not running.
    void StopAndWait() override;
    // Whether a slot of the running station uses port (by any name of its device).
    bool HoldsPort(const QString& port) const override;

    // The ports chosen: the ticked ones, then those the pattern matches (a pattern with a '/'
    // matches device paths, else the names of the port list), each once.
    QStringList ChosenPorts() const;
    QList<StationTile*> Tiles() const { return tiles_; }

    QLineEdit *ProfileEdit, *PatternEdit, *RecordEdit;
    QLineEdit *OperatorEdit, *StationEdit;  // who records, from where: in every row
    QPushButton *ProfileBrowse, *RecordBrowse, *StartButton, *StopButton;
    QListWidget* PortList;
    QRadioButton *ApplyChoice, *CheckChoice;
    QComboBox* LineChoice;  // where the radios listen (where a scan starts)
    QCheckBox *DetectChoice, *AskChoice;
    QLabel* Totals;
    QLabel* Day;     // today's counts and yield of this station, as the record has them
    QLabel* Notice;  // what the record's store says (a server gone, or back)

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls();
    QGridLayout* CreateFilesGrid();
    QGroupBox* CreatePortGroup();
    QGroupBox* CreateJobGroup();
    QScrollArea* CreateTileArea();
    void ChooseProfile();
    void ChooseRecord();
    void FillPortList();
    void OnPortTicked(const QListWidgetItem* item);
    void Start();
    void Run(const StationJob& job, const QStringList& ports);
    void Stop();
    // The job of the choices made, with the profile read; none (and a message) when the profile
    // cannot be used.
    std::optional<StationJob> JobOfChoices();
    // The record, opened and its header checked before any radio is touched; false (and a
    // message) when it cannot be used.
    bool OpenRecord();
    bool WriteRow(const SlotResult& result);
    void OnSlotChanged(const SlotEvent& event);
    void OnRadioDone(const SlotResult& result);
    void OnFinished();
    // A refusal of the chosen ports in words; empty when they may be used.
    QString RefusePorts(const QStringList& ports) const;
    void MakeTiles(const QStringList& ports, bool ask);
    void ShowRunning(bool running);
    void ShowNotice(const QString& notice);
    void ShowTotals();
    void ShowDay();
    template <class F>
    auto Guard(F f);

    IFileDialogs& dialogs_;
    IMessageBox& box_;
    IPortLister& ports_;
    const ICommDevice& mainPort_;
    int lang_ = 0;
    bool shownOnce_ = false;
    std::unique_ptr<StationRun> run_;
    std::unique_ptr<RecordStore> store_;
    RecordingStation recording_;
    QString recordError_;  // a row that could not be written: said when the run has ended
    RadioSettings settings_;
    bool hasTable_ = false;
    QList<StationTile*> tiles_;
    QSet<QString> ticked_;  // the ports ticked, listed now or not
    QTimer* portsChanged_;
    std::vector<SlotFailure> failed_;  // each slot's last failed row, for a retry's row
    QWidget* tileArea_;
    TileFlow* tileFlow_;
    QLabel *profileLabel_, *patternLabel_, *recordLabel_, *lineLabel_, *operatorLabel_,
        *stationLabel_;
    QGroupBox *portGroup_, *jobGroup_;
};
