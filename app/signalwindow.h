#pragma once

#include <QDateTime>
#include <QList>
#include <cstdint>

#include "app/toolmodule.h"
#include "app/toolwindow.h"

class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QValueAxis;

// The signal window: the radio's receive test drawn live, the levels of the last five minutes
// against their time, with their minimum, mean and maximum. The test runs while the window is
// shown on an open port: its command is sent when the window opens (or the port does, while it
// is shown) and the stop when it closes. A port that closed while the radio was testing gets
// the stop when it opens again. The levels are the bytes outside frames in each package read
// (radio/rssi.h), so the hidden factory tab's RSSI lines are neither switched on nor doubled.
class SignalWindow : public ToolWindow, public ToolHooks {
    Q_OBJECT
  public:
    static constexpr qint64 ShownMs = 5 * 60 * 1000;

    SignalWindow(RadioLink& link, ReplyDispatcher& dispatcher, IFileDialogs& dialogs,
                 IMessageBox& box, QWidget* parent);
    ~SignalWindow() override;  // the stop, when the radio is testing

    QWidget* Window() override { return this; }
    void ApplyLanguage(int lang) override;
    // The window's port opened or closed.
    void PortChanged(bool open) override;
    // One level received at time; older ones than ShownMs before it go.
    void AddLevel(const QDateTime& time, uint8_t level);
    void Clear();
    void SaveCsv();
    void SavePicture();

    bool Testing() const { return testing_; }
    QLineSeries* Series() const { return series_; }
    QChartView* View() const { return view_; }
    QValueAxis* LevelAxis() const { return levelAxis_; }
    QDateTimeAxis* TimeAxis() const { return timeAxis_; }
    QLabel *Stats, *State;
    QPushButton *PauseButton, *ClearButton, *SaveCsvButton, *SavePictureButton;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct Point {
        QDateTime time;
        uint8_t level;
    };
    void BuildChart();
    void OnPackage(const ReceivedPackage& package);
    void StartTest();
    void StopTest();
    void ShowState();
    void ShowStats();
    void ShowTimeRange(const QDateTime& latest);
    QByteArray CsvBytes() const;
    QByteArray PictureBytes() const;

    QChart* chart_;
    QChartView* view_;
    QLineSeries* series_;
    QDateTimeAxis* timeAxis_;
    QValueAxis* levelAxis_;
    QList<Point> points_;  // the levels shown, oldest first
    int lang_ = 0;
    int tap_ = 0;           // the package observer while shown
    bool testing_ = false;  // the test command was sent on the open port
    bool mayTest_ = false;  // the port closed while the radio was testing
};
