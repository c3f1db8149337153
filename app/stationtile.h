#pragma once

#include <QFrame>
#include <QString>
#include <functional>

#include "radio/outcome.h"

class QLabel;
class QLineEdit;
class QPushButton;

// One slot of the station: its port, its state in large type on a colour that reads from
// across a bench, why it failed, the unit it works on (or last finished), its counts, and the
// field a barcode scanner types the next unit's serial into (with confirmation before each
// radio, its Enter also confirms the next radio). A failed tile offers Retry while its slot
// runs: the same radio set up again.
class StationTile : public QFrame {
    Q_OBJECT
  public:
    enum class State { Waiting, Asking, Working, Pass, Fail, Stopped };

    // asks: the slot waits for the operator before each radio, which the field's Enter gives.
    StationTile(const QString& port, int lang, bool asks, QWidget* parent = nullptr);
    QString Port() const { return port_; }
    State CurrentState() const { return state_; }
    QString StateText() const;
    QString ReasonText() const;
    QString CountsText() const;
    QString UnitText() const;
    QLineEdit* AskField() const { return ask_; }
    QPushButton* RetryButton() const { return retry_; }
    // The unit of the radio now worked on: the serial last entered in the field (or, without
    // Enter, the field's text), taken for it and shown; empty when none was given.
    QString Unit() const { return unit_; }
    void BeginRadio();
    // The failed radio set up again: it keeps its unit; a serial entered waits for the next.
    void BeginRetry();

    void ShowWaiting();
    void ShowAsking();  // the field takes the operator's line
    void ShowWorking(const Progress& progress);
    void ShowPass();
    // why words the failure in a language.
    void ShowFail(std::function<QString(int lang)> why);
    void ShowStopped();
    // The slot has ended: its result stays, with no Retry.
    void ShowEnded();
    // A line under the state that says more of it (the radio on the port is the last one).
    void ShowNote(std::function<QString(int lang)> note);
    void SetCounts(int passed, int failed);
    // The radio's row waits for the record's server: said under its counts.
    void ShowRecordedLater(bool later);
    void ApplyLanguage(int lang);

  signals:
    // A line was typed into the field and ended with Enter while the slot asked: the
    // operator's confirmation.
    void Confirmed(const QString& line);
    // Retry was pressed on the failed tile.
    void RetryClicked();

  private:
    void Show(State state);
    QString WorkingText() const;
    void OnEnter();

    QString port_;
    int lang_;
    State state_ = State::Waiting;
    Progress progress_;
    std::function<QString(int)> why_;
    int passed_ = 0, failed_ = 0;
    bool asks_;
    bool later_ = false;
    QString unit_, nextUnit_;
    QLabel *portLabel_, *stateLabel_, *reasonLabel_, *unitLabel_, *countsLabel_, *laterLabel_;
    QLineEdit* ask_;
    QPushButton* retry_;
};
