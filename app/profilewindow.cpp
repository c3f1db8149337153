/*
 * Shows a radio profile in three tables (settings, channel pairs, comparison) and runs the radio
 * work behind the buttons. A profile comes from a file or from reading the radio and is kept in
 * profile_, which Apply and Check work from. Radio work goes through Run, which borrows the host's
 * port, opens a Radio on it, calls the verb it was given and hands the port back with what the
 * radio is known to hold. During a run OnProgress moves the bar and turns a postponed Cancel into
 * a stop request. Failures arrive as values and become sentences in the window's language.
 */
#include "app/profilewindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "freq/freqcodec.h"
#include "freq/freqconfig.h"
#include "link/fixedtexts.h"
#include "platform/checkedfile.h"
#include "platform/errors.h"
#include "radio/profilewriter.h"

namespace {

constexpr int kChannels = FrequencyPlan::Channels;

QTableWidget* NewTable(const char* name, int columns, QWidget* parent) {
    auto* t = new QTableWidget(0, columns, parent);
    t->setObjectName(name);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setTabKeyNavigation(false);  // the arrow keys move within it, Tab goes on
    t->verticalHeader()->setVisible(false);
    // The row height follows the font: a font 16 pixels high gives rows of 22.
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// The row must exist already, since setItem adds none. The table owns the new items and deletes
// the ones they replace, so a row can be filled again freely.
void SetRow(QTableWidget* table, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) table->setItem(row, c, new QTableWidgetItem(cells[c]));
}

QString PackedText(const PackedFrequency& f) {
    return FrequencyText(f.data());
}

// The rows of the settings table: each setting the profile gives, as radioctl names it.
QList<QStringList> SettingRows(const RadioSettings& s) {
    // An unset setting gives no row, so the list has between 0 and 6 entries. The names are keys
    // and stay the same in each language.
    QList<QStringList> rows;
    if (s.channel) rows << QStringList{"channel", QString::number(*s.channel)};
    if (s.power) rows << QStringList{"power", PowerText(*s.power)};
    if (s.airRate) rows << QStringList{"air-rate", QString::number(*s.airRate)};
    if (s.mode) rows << QStringList{"mode", ModeText(*s.mode)};
    if (s.frameHead) rows << QStringList{"frame-head", FrameHeadText(*s.frameHead)};
    if (s.serial) rows << QStringList{"serial", SerialText(*s.serial)};
    return rows;
}

// A profile of what the radio reports, as export writes it.
Profile ProfileOf(const RadioReadout& state) {
    // Mode and frame head stay unset here, so a profile made this way shows no rows for them.
    Profile p;
    p.settings.channel = state.channel;
    p.settings.power = state.power;
    p.settings.airRate = state.airRate;
    p.settings.serial = state.line;
    p.table = state.table;
    return p;
}

// Claims the whole table as known, which fits a readout that included the table. A caller that did
// not read it must set tableChannels back to 0, as CheckClick does. Mode stays unset.
RadioHolds HoldsOf(const RadioReadout& state) {
    RadioHolds h;
    h.channel = state.channel;
    h.power = state.power;
    h.airRate = state.airRate;
    h.line = state.line;
    h.table = state.table;
    h.tableChannels = kChannels;
    return h;
}

// What an apply leaves in the radio: the settings it confirmed and the pairs it wrote.
RadioHolds HoldsOf(const ApplyJob& job, const ApplyResult& result) {
    RadioHolds h;
    const RadioSettings& s = job.settings;
    // A setting the job asked for but the radio did not confirm stays empty, so the host does not
    // take it as fact.
    for (Setting setting : result.confirmed) {
        switch (setting) {
            case Setting::Channel:
                h.channel = s.channel;
                break;
            case Setting::Power:
                h.power = s.power;
                break;
            case Setting::AirRate:
                h.airRate = s.airRate;
                break;
            case Setting::Mode:
                h.mode = s.mode;
                break;
            case Setting::Serial:
                // The line comes from the result and not from the job, unlike the other values.
                h.line = result.line;
                break;
            default:
                break;
        }
    }
    // A job without pairs leaves tableChannels at 0, which tells the host that nothing is known of
    // the table.
    if (job.pairs) {
        h.tableChannels = result.table.written;
        // Channels count from 1 and the list from 0: with 3 written, channels 1 to 3 are taken
        // from entries 0 to 2. The rest of the table keeps its default content, and tableChannels
        // marks where the known part ends.
        for (int n = 1; n <= result.table.written; ++n) {
            h.table.Tx(n) = PackedText((*job.pairs)[n - 1].tx);
            h.table.Rx(n) = PackedText((*job.pairs)[n - 1].rx);
        }
    }
    return h;
}

// Runs a click's work; an exception (no code page 936, say) becomes the result line.
template <class F>
auto Guarded(ProfileWindow* window, void (ProfileWindow::*show)(const QString&), F f) {
    // Captures by value, because the returned function outlives this call inside the signal
    // connection. Qt does not support exceptions that leave a slot, so they have to end here.
    return [=] {
        try {
            f();
        } catch (const std::exception& e) {
            (window->*show)(QString::fromUtf8(e.what()));
        }
    };
}

}  // namespace

// Qt::Window makes this a window of its own although it has a parent, which still deletes it. The
// controls are built without captions; ApplyLanguage has to run before the window is of use to a
// person.
ProfileWindow::ProfileWindow(IProfileHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host) {
    setObjectName("ProfileWindow");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // Qt's default Tab order follows the order in which widgets are made, so moving a call of this
    // lambda also moves its button in the keyboard's path.
    auto newButton = [&](const char* name, QLayout* row) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    OpenButton = newButton("OpenButton", top);
    FromRadioButton = newButton("FromRadioButton", top);
    FileLabel = new QLabel(this);
    FileLabel->setObjectName("FileLabel");
    top->addWidget(FileLabel, 1);
    layout->addLayout(top);

    auto* tables = new QHBoxLayout;
    SettingsTable = NewTable("SettingsTable", 2, this);
    PairsTable = NewTable("PairsTable", 3, this);
    // The row count is set once, since ShowProfile fills a row for each channel even when a
    // profile has no table. The other two tables are resized with their content.
    PairsTable->setRowCount(kChannels);
    CheckTable = NewTable("CheckTable", 4, this);
    tables->addWidget(SettingsTable, 3);
    tables->addWidget(PairsTable, 4);
    tables->addWidget(CheckTable, 6);
    layout->addLayout(tables, 1);

    auto* actions = new QHBoxLayout;
    ApplyButton = newButton("ApplyButton", actions);
    CheckButton = newButton("CheckButton", actions);
    SaveButton = newButton("SaveButton", actions);
    actions->addStretch(1);
    CancelButton = newButton("CancelButton", actions);
    layout->addLayout(actions);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, kChannels);
    ProgressBar->setValue(0);
    layout->addWidget(ProgressBar);
    StepLabel = new QLabel(this);
    StepLabel->setObjectName("StepLabel");
    layout->addWidget(StepLabel);
    ResultLabel = new QLabel(this);
    ResultLabel->setObjectName("ResultLabel");
    ResultLabel->setWordWrap(true);
    // Lets a person mark and copy a failure text.
    ResultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(ResultLabel);

    const std::pair<QPushButton*, void (ProfileWindow::*)()> clicks[] = {
        {OpenButton, &ProfileWindow::OpenClick},
        {FromRadioButton, &ProfileWindow::FromRadioClick},
        {ApplyButton, &ProfileWindow::ApplyClick},
        {CheckButton, &ProfileWindow::CheckClick},
        {SaveButton, &ProfileWindow::SaveClick},
        {CancelButton, &ProfileWindow::CancelClick},
    };
    // The init capture copies the member pointer, since the loop's binding is gone when the click
    // comes. With this window as context, the connection ends when the window is destroyed.
    for (const auto& [button, handler] : clicks)
        connect(button, &QPushButton::clicked, this,
                Guarded(this, &ProfileWindow::ShowResult, [this, h = handler] { (this->*h)(); }));
    // Has to follow the creation of the buttons and of StepLabel, which it uses. It sets the idle
    // state: Cancel disabled, the other buttons enabled.
    SetRunning(false);
    OpenButton->setFocus();  // the keyboard starts with the profile
    resize(1000, 560);
}

// Can be called again when the language changes. The step, the result and the filled check rows
// keep their old words until they are next written.
void ProfileWindow::ApplyLanguage(int lang) {
    lang_ = lang;
    setWindowTitle(T(OWN_PROFILE_TITLE));
    OpenButton->setText(T(OWN_PROFILE_OPEN));
    FromRadioButton->setText(T(OWN_PROFILE_FROM_RADIO));
    ApplyButton->setText(T(OWN_PROFILE_APPLY));
    CheckButton->setText(T(OWN_PROFILE_CHECK));
    SaveButton->setText(T(OWN_PROFILE_SAVE));
    CancelButton->setText(T(OWN_PROFILE_CANCEL));
    SettingsTable->setHorizontalHeaderLabels(
        {T(OWN_PROFILE_COL_SETTING), T(OWN_PROFILE_COL_VALUE)});
    PairsTable->setHorizontalHeaderLabels(
        {T(OWN_PROFILE_COL_CHANNEL), T(OWN_PROFILE_COL_TX), T(OWN_PROFILE_COL_RX)});
    CheckTable->setHorizontalHeaderLabels({T(OWN_CHECK_COL_FIELD), T(OWN_CHECK_COL_PROFILE),
                                           T(OWN_CHECK_COL_RADIO), T(OWN_CHECK_COL_MARK)});
    // With a profile loaded the label names its source and must not be overwritten.
    if (!profile_) FileLabel->setText(T(OWN_PROFILE_NONE));
}

// ---- the profile shown ------------------------------------------------------------------

void ProfileWindow::OpenClick() {
    const QString file = host_.Dialogs().OpenFileName(OpenConfigFilter);
    // An empty name means the dialog gave no file; the profile shown and the last result stay.
    if (file.isEmpty()) return;
    ProfileFault fault;
    const std::optional<Profile> profile = LoadProfile(file, &fault);
    // A file that cannot be loaded leaves the earlier profile in place, and Apply and Check go on
    // using that one.
    if (!profile) {
        ShowResult(FaultText(fault));
        return;
    }
    ShowProfile(*profile, file);
    ShowResult({});
}

void ProfileWindow::ShowProfile(const Profile& profile, const QString& source) {
    profile_ = profile;
    source_ = source;
    FileLabel->setText(source);
    FileLabel->setToolTip(source);
    const QList<QStringList> rows = SettingRows(profile.settings);
    // Shrinking the count drops leftover rows: going from a profile with 6 settings to one with 2
    // removes the last 4.
    SettingsTable->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) SetRow(SettingsTable, r, rows[r]);
    for (int n = 1; n <= kChannels; ++n) {
        // Without a table the row still gets two empty cells, which wipe the frequencies of the
        // profile shown before.
        const QStringList cells =
            profile.table
                ? QStringList{QString::number(n), profile.table->Tx(n), profile.table->Rx(n)}
                : QStringList{QString::number(n), {}, {}};
        SetRow(PairsTable, n - 1, cells);
    }
    // The old comparison was made against the previous profile and would mislead beside the new
    // one.
    CheckTable->setRowCount(0);
}

// Needs profile_ to be set, so callers test that first. True with *pairs empty means the profile
// has no table; true with *pairs filled means it was packed; false means it could not be packed
// and the fault is already shown. Calling it before Run keeps a bad table from taking the port.
bool ProfileWindow::PackedTable(std::optional<QList<PackedPair>>* pairs) {
    if (!profile_->table) return true;
    ProfileFault fault;
    *pairs = PackPlan(*profile_->table, &fault);
    if (!*pairs) ShowResult(FaultText(fault));
    return pairs->has_value();
}

// ---- the verbs --------------------------------------------------------------------------

void ProfileWindow::FromRadioClick() {
    Run([this](Radio& radio, const PortLoan& loan) -> RadioHolds {
        const std::optional<RadioReadout> state = ReadWholeRadio(radio, loan);
        // Empty holds tell the host that nothing is known; ReadWholeRadio has already shown the
        // reason.
        if (!state) return {};
        ShowProfile(ProfileOf(*state), T(OWN_PROFILE_OF_RADIO).arg(loan.port));
        ShowResult(T(OWN_RESULT_READ));
        return HoldsOf(*state);
    });
}

void ProfileWindow::ApplyClick() {
    if (!profile_) return ShowResult(T(OWN_PROFILE_NOTHING));
    std::optional<QList<PackedPair>> pairs;
    if (!PackedTable(&pairs)) return;
    // The pairs are copied into the verb, but profile_ is read during the run. The disabled
    // buttons keep Open from replacing it meanwhile.
    Run([this, pairs](Radio& radio, const PortLoan& loan) {
        ApplyJob job;
        job.settings = profile_->settings;
        job.pairs = pairs;
        job.line = loan.line;
        StepLabel->setText(T(OWN_STEP_SETTINGS));
        const ApplyResult result = Apply(radio, job, [this](const Progress& p) { OnProgress(p); });
        QString text = result.failure ? FailureText(*result.failure) : T(OWN_RESULT_APPLIED);
        // How far the table got matters when there was a table to write; TableStopText may still
        // return nothing.
        if (result.failure && pairs) text += TableStopText(job, result);
        ShowResult(text);
        // Returned after a failure too, so the host learns of the settings and channels that did
        // reach the radio.
        return HoldsOf(job, result);
    });
}

void ProfileWindow::CheckClick() {
    if (!profile_) return ShowResult(T(OWN_PROFILE_NOTHING));
    std::optional<QList<PackedPair>> pairs;
    if (!PackedTable(&pairs)) return;
    Run([this, pairs](Radio& radio, const PortLoan& loan) -> RadioHolds {
        const CheckJob job{profile_->settings, pairs, {std::nullopt, false, loan.line, std::nullopt}};
        StepLabel->setText(T(OWN_STEP_SETTINGS));
        const CheckResult result = Check(radio, job, [this](const Progress& p) { OnProgress(p); });
        if (result.failure) {
            ShowResult(FailureText(*result.failure));
            return {};
        }
        // The readout is dereferenced here, so the failure case has to return first.
        const QList<Difference> rows = Comparisons(job, *result.readout);
        ShowComparisons(rows, result.notChecked);
        // The two texts count different things: with 70 values compared and 2 of them different,
        // the fail text says 2; with none different, the pass text says 70.
        ShowResult(result.Passed() ? T(OWN_RESULT_CHECK_PASS).arg(rows.size())
                                   : T(OWN_RESULT_CHECK_FAIL).arg(result.differences.size()));
        // HoldsOf counts the full table as known, so the count is reset when there were no pairs
        // to compare. Otherwise the host would take unread channels for the radio's content.
        RadioHolds holds = HoldsOf(*result.readout);
        if (!pairs) holds.tableChannels = 0;  // not read
        return holds;
    });
}

void ProfileWindow::SaveClick() {
    // The file is chosen before Run, so the port is not on loan while the dialog waits for a
    // person.
    const QString file = host_.Dialogs().SaveFileName(SaveConfigFilter);
    if (file.isEmpty()) return;
    Run([this, file](Radio& radio, const PortLoan& loan) -> RadioHolds {
        const std::optional<RadioReadout> state = ReadWholeRadio(radio, loan);
        if (!state) return {};
        // What is saved is the radio's present state and not profile_. The window moves to the new
        // profile when the write succeeded; otherwise the earlier one stays.
        const CheckedFileSave saved = ReplaceCheckedFile(file, ProfileBytes(*state));
        if (saved.saved) {
            ShowProfile(ProfileOf(*state), file);
            ShowResult(T(OWN_RESULT_SAVED).arg(file));
        } else {
            const QString why =
                saved.cause.isEmpty() ? QString() : QStringLiteral(": ") + saved.cause;
            ShowResult(OwnText(OWN_SAVE_FAILED, lang_).arg(file) + why);
        }
        // The radio was read even if the file could not be written, so the host still gets the
        // values.
        return HoldsOf(*state);
    });
}

// Shows a failure itself, so a caller that gets no value has just to return.
std::optional<RadioReadout> ProfileWindow::ReadWholeRadio(Radio& radio, const PortLoan& loan) {
    StepLabel->setText(T(OWN_STEP_SETTINGS));
    const Outcome<RadioReadout> state = ReadRadio(radio, {std::nullopt, false, loan.line, std::nullopt}, true,
                                                  [this](const Progress& p) { OnProgress(p); });
    if (!state.Ok()) {
        ShowResult(FailureText(state.Failure()));
        return std::nullopt;
    }
    return state.Value();
}

// The main window lends its port: it closes it, and the session opens the same name at the
// same line settings (and reopens it itself when a serial change moves the radio); the port is
// handed back when the run ends. Lending the open device instead would let the traffic monitor
// see the frames, but the session owns its device, a serial change reopens it mid-run, and the
// window's device may be a test's in-memory one; closed, the window's reply effects cannot
// touch its edits while the library reads the replies.
void ProfileWindow::Run(const std::function<RadioHolds(Radio&, const PortLoan&)>& verb) {
    // One run at a time: step_, cancelWanted_, the stop request and the borrowed port are shared
    // state that a nested run would spoil.
    if (running_) return;
    QString why;
    const std::optional<PortLoan> loan = host_.TakePort(&why);
    if (!loan) return ShowResult(why);
    // The stop request is one shared instance. A request left from earlier would end this run at
    // its start, so it is cleared here, and again after the run for a Cancel that came too late.
    StopRequest::Instance().Clear();
    cancelWanted_ = false;
    // Until the first progress report the step counts as idle, so an early Cancel asks for the
    // stop directly instead of waiting for a channel to finish.
    step_ = Progress::Step::Idle;
    ShowResult({});
    SetRunning(true);
    // Stays empty when the verb throws, so the host is told nothing it cannot rely on.
    RadioHolds holds;
    {
        // The inner block ends the Radio's life before GiveBackPort, because the host reopens the
        // same port and needs it free.
        Radio radio(loan->port, 0);
        try {
            holds = verb(radio, *loan);
        } catch (const std::exception& e) {
            ShowResult(QString::fromUtf8(e.what()));
        }
        // Reached after an exception as well, since the catch above does not leave the block.
        radio.Session().Close();
    }
    StopRequest::Instance().Clear();
    SetRunning(false);
    host_.GiveBackPort(*loan, holds);
    // Comes last, so a listener finds running_ false and the port returned. A run refused by
    // TakePort returns earlier and does not emit it.
    emit RunEnded();
}

// A Cancel during a table write takes effect here, before the next channel is sent, so what
// the window says was written is what the radio holds.
void ProfileWindow::OnProgress(const Progress& p) {
    if (cancelWanted_) StopRequest::Instance().Request();
    // Kept for CancelClick, which decides by the current step how to stop.
    step_ = p.step;
    if (p.step == Progress::Step::Idle) return;  // the bar keeps the last step
    // A QProgressBar with the range 0 to 0 turns into a busy indicator, so a total of 0 is raised
    // to 1.
    ProgressBar->setRange(0, qMax(p.of, 1));
    ProgressBar->setValue(p.n);
    switch (p.step) {
        case Progress::Step::Scanning:
            StepLabel->setText(T(OWN_STEP_SCANNING).arg(p.line.Text()));
            break;
        case Progress::Step::Reading:
            StepLabel->setText(T(OWN_STEP_READING).arg(p.n).arg(p.of));
            break;
        case Progress::Step::Writing:
            StepLabel->setText(T(OWN_STEP_WRITING).arg(p.n).arg(p.of));
            break;
        case Progress::Step::Verifying:
            StepLabel->setText(T(OWN_STEP_VERIFYING).arg(p.n).arg(p.of));
            break;
        default:
            break;
    }
}

void ProfileWindow::CancelClick() {
    if (!running_) return;
    StepLabel->setText(T(OWN_STEP_STOPPING));
    // Pressed while channel 7 is being written, the flag waits for the next progress report, so 7
    // is finished and counted. The other steps have no written count to keep exact and are asked
    // to stop at once.
    if (step_ == Progress::Step::Writing)
        cancelWanted_ = true;
    else
        StopRequest::Instance().Request();
}

// Unlike CancelClick, this does not wait for the channel in progress, even during a table write.
void ProfileWindow::StopNow() {
    if (running_) StopRequest::Instance().Request();
}

void ProfileWindow::closeEvent(QCloseEvent* event) {
    StopNow();
    // Accepted during a run too. Run is then still on the stack and goes on using the members, so
    // this object must live until it returns.
    event->accept();
}

void ProfileWindow::SetRunning(bool running) {
    running_ = running;
    for (QPushButton* b : {OpenButton, FromRadioButton, ApplyButton, CheckButton, SaveButton})
        b->setEnabled(!running);
    CancelButton->setEnabled(running);
    if (running) {
        // Reset at the start and not at the end, so a finished or stopped run leaves its last
        // position on the bar.
        ProgressBar->setValue(0);
        // The button just clicked is disabled now; moving the focus here lets the keyboard stop
        // the run.
        CancelButton->setFocus();
    } else {
        StepLabel->clear();
    }
}

void ProfileWindow::ShowComparisons(const QList<Difference>& rows, const QStringList& notChecked) {
    // The compared rows come first and the unchecked ones after them: 68 compared and 2 unchecked
    // give 70 rows, the last two being unchecked.
    CheckTable->setRowCount(int(rows.size() + notChecked.size()));
    int r = 0;
    for (const Difference& d : rows)
        SetRow(CheckTable, r++,
               {d.field, d.profile, d.radio,
                T(d.profile == d.radio ? OWN_CHECK_SAME : OWN_CHECK_DIFFERS)});
    const RadioSettings& s = profile_->settings;
    for (const QString& field : notChecked) {
        // Any field other than mode is shown as a frame head, so a new kind of unchecked field
        // needs a case of its own here.
        const bool mode = field == QLatin1String("mode");
        const QString value =
            mode ? ModeText(s.mode.value_or(0)) : FrameHeadText(s.frameHead.value_or(0));
        SetRow(CheckTable, r++, {field, value, {}, T(OWN_CHECK_NOT_CHECKED)});
    }
    // The first difference in sight.
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].profile != rows[i].radio) {
            // Index i is valid for the table as well, because the compared rows were filled from
            // row 0 in the same order.
            CheckTable->scrollToItem(CheckTable->item(i, 0));
            break;
        }
}

void ProfileWindow::ShowResult(const QString& text) {
    ResultLabel->setText(text);
}

// ---- texts ------------------------------------------------------------------------------

QString ProfileWindow::FailureText(const RadioFailure& f) const {
    QString why;
    switch (f.kind) {
        case FailureKind::Interrupted:
            // A stop is reported in its own words, without the failure sentence that wraps the
            // other kinds.
            return T(OWN_RESULT_STOPPED);
        case FailureKind::NoAnswer:
            why = T(OWN_FAIL_NO_ANSWER);
            // The channel is added when it is above 0; otherwise the text names no channel.
            if (f.channel > 0) why += T(OWN_RESULT_SEPARATOR) + T(OWN_BLOCK_AT).arg(f.channel);
            break;
        case FailureKind::Mismatch:
            // An empty setting name means the mismatch was in the table, so the channel is named
            // instead. Passing the three texts in one arg call keeps a percent sign in one of them
            // from being taken as a placeholder.
            why = T(OWN_FAIL_MISMATCH)
                      .arg(f.setting.isEmpty() ? T(OWN_BLOCK_AT).arg(f.channel) : f.setting, f.read,
                           f.expected);
            break;
        case FailureKind::PortOpen:
        case FailureKind::PortLost:
            why = FixedText::OpenErrorPrefix + PortCauseText(f.cause, lang_);
            break;
        case FailureKind::Echo:
        case FailureKind::NoRadioEcho:
            why = T(OWN_FAIL_ECHO);
            break;
        case FailureKind::NoRadio:
            why = T(OWN_FAIL_NO_RADIO);
            break;
        case FailureKind::BadFrequency: {
            QStringList channels;
            for (int n : f.channels) channels << QString::number(n);
            why = T(OWN_FAIL_BAD_FREQUENCY).arg(channels.join(QStringLiteral(", ")));
            break;
        }
        case FailureKind::BadValue:
            // The code is shown as at least two hexadecimal digits in capitals: 10 becomes 0A.
            why = T(OWN_FAIL_BAD_VALUE)
                      .arg(f.setting,
                           QStringLiteral("%1").arg(f.value, 2, 16, QChar(u'0')).toUpper());
            break;
    }
    return T(OWN_RESULT_FAILED).arg(why);
}

// After a failed apply with a table: how much of it was written; once all of it was, what the
// radio was set to, where the verify stopped, and that the serial settings (sent last) were not.
QString ProfileWindow::TableStopText(const ApplyJob& job, const ApplyResult& result) const {
    const QString separator = T(OWN_RESULT_SEPARATOR);
    const TableProgress& table = result.table;
    // Not all channels were written, so the count is enough: 12 written gives 12 of kChannels.
    if (table.written < kChannels)
        return separator + T(OWN_RESULT_WRITTEN).arg(table.written).arg(kChannels);
    if (table.verified == kChannels) return {};  // the failure came after the table
    QStringList parts;
    QStringList set;
    // The enum value is the index into SettingKeys, so both must keep the same order.
    for (Setting setting : result.confirmed) set << SettingKeys[int(setting)];
    if (!set.isEmpty()) parts << T(OWN_RESULT_SETTINGS_SET).arg(set.join(QStringLiteral(", ")));
    // All channels are known to be written here, so the first number is kChannels itself; the
    // second says how many the verify got through.
    parts << T(OWN_RESULT_VERIFY_STOPPED).arg(kChannels).arg(table.verified);
    if (job.settings.serial) parts << T(OWN_RESULT_SERIAL_NOT_SET);
    return separator + parts.join(separator);
}

QString ProfileWindow::FaultText(const ProfileFault& f) const {
    using K = ProfileFault::Kind;
    // The texts are read with value(), which gives an empty string for a missing index, so a fault
    // with fewer arguments still yields a sentence.
    const QStringList& a = f.args;
    // The kinds handled here are complete sentences and return at once. The rest describe one
    // entry and go through the second switch, to be given their place in the file at the end.
    switch (f.kind) {
        case K::FileUnreadable:
            return T(OWN_PF_FILE_UNREADABLE).arg(f.file);
        case K::FileRefused:
            return T(OWN_PF_FILE_REFUSED).arg(f.file, a.value(0));
        case K::Nothing:
            return T(OWN_PF_NOTHING).arg(f.file);
        case K::ChannelBad:
            return T(OWN_PF_CHANNEL_BAD)
                .arg(a.value(0), T(f.transmit ? OWN_PF_TRANSMIT : OWN_PF_RECEIVE), a.value(1));
        default:
            break;
    }
    QString what;
    switch (f.kind) {
        case K::BadSetting:
            what = T(OWN_PF_BAD_SETTING).arg(a.value(0));
            break;
        case K::UnknownSetting:
            what = T(OWN_PF_UNKNOWN_SETTING).arg(a.value(0), a.value(1));
            break;
        case K::Misspelt:
            what = T(OWN_PF_MISSPELT).arg(a.value(0), a.value(1));
            break;
        case K::UnknownSection:
            what = T(OWN_PF_UNKNOWN_SECTION).arg(a.value(0));
            break;
        case K::UnknownKey:
            what = T(OWN_PF_UNKNOWN_KEY).arg(a.value(0), a.value(1), a.value(2), a.value(3));
            break;
        case K::KeyTwice:
            what = T(OWN_PF_KEY_TWICE).arg(a.value(0), a.value(1));
            break;
        case K::SectionTwice:
            what = T(OWN_PF_SECTION_TWICE).arg(a.value(0), a.value(1));
            break;
        case K::NotEntry:
            what = T(OWN_PF_NOT_ENTRY).arg(a.value(0));
            break;
        case K::OutsideSection:
            what = T(OWN_PF_OUTSIDE_SECTION).arg(a.value(0));
            break;
        default:
            break;
    }
    // A line number above 0 puts file and line before the words; with 0 the words stand alone.
    return f.line > 0 ? T(OWN_PF_LINE).arg(f.file, QString::number(f.line), what) : what;
}
