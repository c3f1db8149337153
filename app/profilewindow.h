#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/owntexts.h"
#include "app/profilehost.h"
#include "freq/frequencyplan.h"
#include "radio/check.h"
#include "radio/profile.h"
#include "radio/verbs.h"

// A profile and what the radio's verbs do with it: open one (or read it from the radio), see
// its settings and its 32 pairs, apply it (every setting and the table, each verified), check
// the radio against it without writing, save the radio's setup as a profile. One run at a time,
// on the main window's port; the verbs run their own event loops, so the window stays
// responsive and Cancel reaches them.
class ProfileWindow : public QWidget {
    Q_OBJECT
  public:
    ProfileWindow(IProfileHost& host, QWidget* parent);
    void ApplyLanguage(int lang);
    bool Running() const { return running_; }
    // Ends a run at once (the window or the program is closing).
    void StopNow();

    // Controls, by their names.
    QLabel* FileLabel;
    QPushButton *OpenButton, *FromRadioButton, *ApplyButton, *CheckButton, *SaveButton,
        *CancelButton;
    QTableWidget *SettingsTable, *PairsTable, *CheckTable;
    QProgressBar* ProgressBar;
    QLabel *StepLabel, *ResultLabel;

  signals:
    void RunEnded();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void OpenClick();
    void FromRadioClick();
    void ApplyClick();
    void CheckClick();
    void SaveClick();
    void CancelClick();

    // Runs verb on a radio at the lent port; verb returns what the radio now holds.
    void Run(const std::function<RadioHolds(Radio&, const PortLoan&)>& verb);
    void OnProgress(const Progress& progress);
    void SetRunning(bool running);
    void ShowProfile(const Profile& profile, const QString& source);
    void ShowComparisons(const QList<Difference>& rows, const QStringList& notChecked);
    // The profile's table packed for the radio; none (the result says why) when it does not pack.
    bool PackedTable(std::optional<QList<PackedPair>>* pairs);
    std::optional<RadioReadout> ReadWholeRadio(Radio& radio, const PortLoan& loan);
    QString T(OwnTxtId id) const { return OwnText(id, lang_); }
    QString FailureText(const RadioFailure& failure) const;
    QString TableStopText(const ApplyJob& job, const ApplyResult& result) const;
    QString FaultText(const ProfileFault& fault) const;
    void ShowResult(const QString& text);

    IProfileHost& host_;
    int lang_ = 0;
    std::optional<Profile> profile_;
    QString source_;  // the file shown, or the port the profile was read from
    bool running_ = false;
    bool cancelWanted_ = false;  // Cancel during a table write: stop before the next channel
    Progress::Step step_ = Progress::Step::Idle;
};
