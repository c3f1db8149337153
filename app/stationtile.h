#pragma once

#include <QFrame>
#include <QString>
#include <functional>

#include "radio/outcome.h"

class QLabel;
class QLineEdit;

// One slot of the station: its port, its state in large type on a colour that reads from
// across a bench, why it failed, its counts, and the field the operator (or a barcode scanner)
// confirms the next radio in.
class StationTile : public QFrame {
    Q_OBJECT
  public:
    enum class State { Waiting, Asking, Working, Pass, Fail, Stopped };

    // asks: the slot waits for the operator before each radio, so the field is shown.
    StationTile(const QString& port, int lang, bool asks, QWidget* parent = nullptr);
    QString Port() const { return port_; }
    State CurrentState() const { return state_; }
    QString StateText() const;
    QString ReasonText() const;
    QString CountsText() const;
    QLineEdit* AskField() const { return ask_; }

    void ShowWaiting();
    void ShowAsking();  // the field takes the operator's line
    void ShowWorking(const Progress& progress);
    void ShowPass();
    // why words the failure in a language.
    void ShowFail(std::function<QString(int lang)> why);
    void ShowStopped();
    // A line under the state that says more of it (the radio on the port is the last one).
    void ShowNote(std::function<QString(int lang)> note);
    void SetCounts(int passed, int failed);
    void ApplyLanguage(int lang);

  signals:
    // A line was typed into the field and ended with Enter: the operator's confirmation.
    void Confirmed(const QString& line);

  private:
    void Show(State state);
    QString WorkingText() const;

    QString port_;
    int lang_;
    State state_ = State::Waiting;
    Progress progress_;
    std::function<QString(int)> why_;
    int passed_ = 0, failed_ = 0;
    QLabel *portLabel_, *stateLabel_, *reasonLabel_, *countsLabel_;
    QLineEdit* ask_;
};
