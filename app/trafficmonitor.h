#pragma once

#include "app/toolwindow.h"
#include "app/trafficlog.h"

class QLabel;
class QPushButton;
class QTableView;

// The traffic monitor: a window listing every frame sent and every package received. It
// observes the send path and the package handler only while it is shown and not paused, so a
// closed monitor costs the link nothing.
class TrafficMonitor : public ToolWindow {
    Q_OBJECT
  public:
    TrafficMonitor(RadioLink& link, ReplyDispatcher& dispatcher, IFileDialogs& dialogs,
                   IMessageBox& box, QWidget* parent);
    ~TrafficMonitor() override;

    void ApplyLanguage(int lang);
    void Save();
    bool Tapping() const { return sentObserver_ != 0; }

    TrafficLog* Log() const { return log_; }
    QTableView* Table() const { return table_; }
    QPushButton *PauseButton, *ClearButton, *SaveButton;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void Attach();
    void Detach();
    void FollowNewRows();
    void ShowRowCount();

    TrafficLog* log_;
    QTableView* table_;
    QLabel* rowCount_;
    int lang_ = 0;
    bool followNewRows_ = true;
    int sentObserver_ = 0, receivedObserver_ = 0;  // 0 while not observing
};
