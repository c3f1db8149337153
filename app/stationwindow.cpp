/*
 * Runs the production station's window: it turns the operator's choices into a job, starts a
 * StationRun over the chosen ports, and shows each slot on its tile. Start checks the profile and
 * ports, loads the job and opens the record before Run makes the tiles and connects the run's
 * signals. Tiles, failed_ and the run share one numbering, the port's place in the list. Finished
 * rows pass through WriteRow into the store, whose rows of today feed the day's line. Closing or
 * destroying the window first stops the run and waits for it.
 */
#include "app/stationwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/accessiblenames.h"
#include "app/stationrecord.h"
#include "app/stationtexts.h"
#include "app/stationtile.h"
#include "app/tileflow.h"
#include "app/widgets.h"
#include "link/protocol.h"
#include "platform/handler.h"
#include "radio/profile.h"
#include "records/queries.h"
#include "records/store.h"

namespace {
// A stop ends every step at once; this only bounds the wait should a slot not end.
constexpr int kStopWaitMs = 10000;
// The timer starts again at each change, so the list is read once the ports have been quiet for
// this long.
constexpr int kPortsSettleMs = 100;
constexpr QSize kFirstSize(960, 640);

// The window's module registers it when loaded (app/toolmodule.h).
const ToolModule::Registration kRegistration(
    "station", [](const ToolServices& s, QWidget* parent) -> ToolHooks* {
        // Given a parent, the window belongs to it and is deleted with it.
        return new StationWindow(s.dialogs, s.box, s.ports, s.mainPort, parent);
    });

// The object name gives the control a fixed handle that does not change with the language; the
// captions come later from ApplyLanguage.
QPushButton* NewButton(const char* name, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// The label must exist before its edit, since it is tied to it here.
QLineEdit* NewEdit(const char* name, QLabel* label, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    label->setBuddy(e);  // the label's access key, and a screen reader's name for the edit
    return e;
}
}  // namespace

// Pairs a handler with this window's message box for connect. The return type is deduced, so this
// definition has to stand above its first use in the constructor.
template <class F>
auto StationWindow::Guard(F f) {
    return Guarded(box_, std::move(f));
}

// CreateControls comes first because the connections need the controls. The captions stay empty
// until ApplyLanguage is called.
StationWindow::StationWindow(IFileDialogs& dialogs, IMessageBox& box, IPortLister& ports,
                             const ICommDevice& mainPort, QWidget* parent)
    : QWidget(parent, Qt::Window),
      dialogs_(dialogs),
      box_(box),
      ports_(ports),
      mainPort_(mainPort) {
    setObjectName("StationWindow");
    CreateControls();
    connect(ProfileBrowse, &QPushButton::clicked, this, Guard([this] { ChooseProfile(); }));
    connect(RecordBrowse, &QPushButton::clicked, this, Guard([this] { ChooseRecord(); }));
    connect(StartButton, &QPushButton::clicked, this, Guard([this] { Start(); }));
    connect(StopButton, &QPushButton::clicked, this, Guard([this] { Stop(); }));
    connect(PortList, &QListWidget::itemChanged, this,
            [this](const QListWidgetItem* item) { OnPortTicked(item); });
    // Adapters come and go in bursts of changes (the device node, its links): read once after.
    portsChanged_ = new QTimer(this);
    portsChanged_->setSingleShot(true);
    portsChanged_->setInterval(kPortsSettleMs);
    connect(portsChanged_, &QTimer::timeout, this, Guard([this] { FillPortList(); }));
    // Changes are passed over while the window is hidden; showEvent reads the list anyway.
    ports_.OnChange(this, [this] {
        if (isVisible()) portsChanged_->start();
    });
    // Puts the buttons into their idle state: Start on, Stop off.
    ShowRunning(false);
}

// The first size holds the controls and a row of tiles, and fits a 1024 x 768 screen with the
// window's title bar and a panel.
QSize StationWindow::sizeHint() const {
    // The larger of the two is taken side by side: a layout needing 1000 by 500 gives 1000 by 640.
    return layout()->minimumSize().expandedTo(kFirstSize);
}

// The run calls back into this window and its tiles, so it has to end while they still exist.
StationWindow::~StationWindow() {
    StopAndWait();
}

// Creates the labels and edits of the files grid before CreateFilesGrid places them; the port and
// job groups and the tile area make their own controls.
void StationWindow::CreateControls() {
    profileLabel_ = new QLabel(this);
    ProfileEdit = NewEdit("StationProfile", profileLabel_, this);
    ProfileBrowse = NewButton("StationProfileBrowse", this);
    recordLabel_ = new QLabel(this);
    RecordEdit = NewEdit("StationRecord", recordLabel_, this);
    RecordBrowse = NewButton("StationRecordBrowse", this);
    operatorLabel_ = new QLabel(this);
    OperatorEdit = NewEdit("StationOperator", operatorLabel_, this);
    stationLabel_ = new QLabel(this);
    StationEdit = NewEdit("StationName", stationLabel_, this);
    // Asked with empty names, StationOf supplies the ones the edits start with. JobOfChoices makes
    // the same call with what the edits then hold.
    const RecordingStation defaults = StationOf({}, {});
    OperatorEdit->setText(defaults.operatorName);
    StationEdit->setText(defaults.station);

    StartButton = NewButton("StationStart", this);
    StopButton = NewButton("StationStop", this);
    Totals = new QLabel(this);
    Totals->setObjectName("StationTotals");
    Day = new QLabel(this);
    Day->setObjectName("StationDay");
    Notice = new QLabel(this);
    Notice->setObjectName("StationNotice");
    Notice->setWordWrap(true);

    Notice->hide();  // shown while the record's store has something to say
    Day->setWordWrap(true);

    // The choices and the run side by side above the tiles, so that the tiles have the
    // window's height.
    auto* run = new QHBoxLayout;
    run->addWidget(StartButton);
    run->addWidget(StopButton);
    run->addWidget(Totals, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(CreateFilesGrid());
    left->addStretch();
    left->addLayout(run);
    left->addWidget(Day);
    auto* head = new QHBoxLayout;
    head->addLayout(left, 3);
    head->addWidget(CreatePortGroup(), 2);
    head->addWidget(CreateJobGroup());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(Notice);
    // Only the tile area stretches, so extra height goes to the tiles.
    layout->addWidget(CreateTileArea(), 1);
}

// Five columns: label, edit, label, edit, button. The file edits span columns 1 to 3 to line up
// with the operator and station row, whose last edit runs on under the buttons. Columns 1 and 3
// share the extra width equally.
QGridLayout* StationWindow::CreateFilesGrid() {
    auto* files = new QGridLayout;
    files->addWidget(profileLabel_, 0, 0);
    files->addWidget(ProfileEdit, 0, 1, 1, 3);
    files->addWidget(ProfileBrowse, 0, 4);
    files->addWidget(recordLabel_, 1, 0);
    files->addWidget(RecordEdit, 1, 1, 1, 3);
    files->addWidget(RecordBrowse, 1, 4);
    files->addWidget(operatorLabel_, 2, 0);
    files->addWidget(OperatorEdit, 2, 1);
    files->addWidget(stationLabel_, 2, 2);
    files->addWidget(StationEdit, 2, 3, 1, 2);
    files->setColumnStretch(1, 1);
    files->setColumnStretch(3, 1);
    return files;
}

// The list takes the height the choices beside it need, and scrolls past it.
QGroupBox* StationWindow::CreatePortGroup() {
    portGroup_ = new QGroupBox(this);
    PortList = new QListWidget(portGroup_);
    PortList->setObjectName("StationPorts");
    // Ignored drops the list's own height hint, so a long list does not make the window taller;
    // the minimum of six text lines below still holds.
    PortList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    PortList->setMinimumHeight(6 * PortList->fontMetrics().lineSpacing());
    patternLabel_ = new QLabel(portGroup_);
    PatternEdit = NewEdit("StationPattern", patternLabel_, portGroup_);
    auto* portLayout = new QGridLayout(portGroup_);
    portLayout->addWidget(PortList, 0, 0, 1, 2);
    portLayout->addWidget(patternLabel_, 1, 0);
    portLayout->addWidget(PatternEdit, 1, 1);
    return portGroup_;
}

QScrollArea* StationWindow::CreateTileArea() {
    // Made without a parent because setWidget below hands it to the scroll area.
    tileArea_ = new QWidget;
    tileArea_->setObjectName("StationTiles");
    tileFlow_ = new TileFlow(tileArea_);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("StationTileScroll");
    // The area follows the viewport's width, which is what makes the tile flow wrap.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the tiles wrap instead
    scroll->setWidget(tileArea_);
    return scroll;
}

QGroupBox* StationWindow::CreateJobGroup() {
    jobGroup_ = new QGroupBox(this);
    ApplyChoice = new QRadioButton(jobGroup_);
    ApplyChoice->setObjectName("StationApply");
    // Apply is the first choice. Radio buttons with the same parent exclude each other, so reading
    // CheckChoice alone is enough in JobOfChoices.
    ApplyChoice->setChecked(true);
    CheckChoice = new QRadioButton(jobGroup_);
    CheckChoice->setObjectName("StationCheck");
    lineLabel_ = new QLabel(jobGroup_);
    LineChoice = new ChoiceBox(jobGroup_);
    LineChoice->setObjectName("StationLine");
    lineLabel_->setBuddy(LineChoice);
    // One entry for each pair of bit rate and parity. The settings travel as the item's data, so
    // JobOfChoices need not parse the text.
    for (int baud : protocol::BitRates)
        for (int parity = 0; parity < int(protocol::Parities.size()); ++parity)
            LineChoice->addItem(protocol::LineSettingsText(baud, parity),
                                QVariant::fromValue(LineSettings{baud, TParity(parity)}));
    // Starts on the default LineSettings, found by its text, so Text and LineSettingsText must
    // word the same settings alike.
    LineChoice->setCurrentIndex(LineChoice->findText(LineSettings{}.Text()));
    DetectChoice = new QCheckBox(jobGroup_);
    DetectChoice->setObjectName("StationDetect");
    AskChoice = new QCheckBox(jobGroup_);
    AskChoice->setObjectName("StationAsk");
    auto* layout = new QVBoxLayout(jobGroup_);
    auto* verb = new QHBoxLayout;
    verb->addWidget(ApplyChoice);
    verb->addWidget(CheckChoice);
    verb->addStretch();
    auto* line = new QHBoxLayout;
    line->addWidget(lineLabel_);
    line->addWidget(LineChoice, 1);
    layout->addLayout(verb);
    layout->addLayout(line);
    layout->addWidget(DetectChoice);
    layout->addWidget(AskChoice);
    layout->addStretch();
    return jobGroup_;
}

// Before the window is first shown, its size follows the captions of the language.
void StationWindow::ApplyLanguage(int lang) {
    lang_ = lang;
    auto text = [lang](StationTxtId row) { return StationText(row, lang); };
    setWindowTitle(text(ST_TITLE));
    profileLabel_->setText(text(ST_PROFILE));
    ProfileBrowse->setText(text(ST_CHOOSE_PROFILE));
    recordLabel_->setText(text(ST_RECORD));
    RecordBrowse->setText(text(ST_CHOOSE_RECORD));
    operatorLabel_->setText(text(ST_OPERATOR));
    stationLabel_->setText(text(ST_STATION_NAME));
    portGroup_->setTitle(text(ST_PORTS));
    patternLabel_->setText(text(ST_PATTERN));
    jobGroup_->setTitle(QString());
    ApplyChoice->setText(text(ST_APPLY));
    CheckChoice->setText(text(ST_CHECK));
    lineLabel_->setText(text(ST_LINE));
    DetectChoice->setText(text(ST_DETECT));
    AskChoice->setText(text(ST_ASK));
    StartButton->setText(text(ST_START));
    StopButton->setText(text(ST_STOP));
    // A screen reader's names: the labels' words.
    ProfileEdit->setAccessibleName(Spoken(text(ST_PROFILE)));
    RecordEdit->setAccessibleName(Spoken(text(ST_RECORD)));
    OperatorEdit->setAccessibleName(Spoken(text(ST_OPERATOR)));
    StationEdit->setAccessibleName(Spoken(text(ST_STATION_NAME)));
    PatternEdit->setAccessibleName(Spoken(text(ST_PATTERN)));
    PortList->setAccessibleName(Spoken(text(ST_PORTS)));
    LineChoice->setAccessibleName(Spoken(text(ST_LINE)));
    // The tiles keep their reasons as functions, so failures already on show change language too.
    for (StationTile* tile : tiles_) tile->ApplyLanguage(lang);
    // The totals and the day's line are built again from the run and the record, since their words
    // are mixed with numbers.
    ShowTotals();
    ShowDay();
    // Once the window has been shown, the size the user gave it is left alone.
    if (!shownOnce_) resize(sizeHint().boundedTo(screen()->availableSize()));
}

// ---- choosing ---------------------------------------------------------------------------

void StationWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    shownOnce_ = true;
    // Read at each showing, because changes that came while the window was hidden did not start
    // the timer.
    FillPortList();
}

// The port list as the main window lists it, read again when the ports change; a running
// station keeps its slots whatever the list shows.
void StationWindow::FillPortList() {
    // Unlisted ports are removed from the end backwards, so the indexes still to visit do not
    // shift. takeItem gives up the item, hence the delete.
    const QStringList names = ports_.PortNames();
    // An item stays while its port is listed, so the focus and the list's place stay with it.
    for (int i = PortList->count() - 1; i >= 0; --i)
        if (!names.contains(PortList->item(i)->text())) delete PortList->takeItem(i);
    // Walks the names and inserts where the list differs: with COM1, COM3 shown and COM1, COM2,
    // COM3 present, COM2 goes in at 1 and COM3 then matches at 2. If the order changed, a name is
    // inserted anew and its old item pushed back, to be cut off by the last loop.
    for (int i = 0; i < names.size(); ++i) {
        if (i < PortList->count() && PortList->item(i)->text() == names[i]) continue;
        auto* item = new QListWidgetItem(names[i]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Set before the item joins the list, so itemChanged is not emitted and OnPortTicked does
        // not run for it.
        item->setCheckState(ticked_.contains(names[i]) ? Qt::Checked : Qt::Unchecked);
        PortList->insertItem(i, item);
    }
    while (PortList->count() > names.size()) delete PortList->takeItem(int(names.size()));
}

// A tick is kept by the port's name: a port unplugged and plugged in again is ticked again.
void StationWindow::OnPortTicked(const QListWidgetItem* item) {
    // ticked_ is a set beside the list because the item itself is deleted when its port goes.
    if (item->checkState() == Qt::Checked)
        ticked_.insert(item->text());
    else
        ticked_.remove(item->text());
}

// An empty name means that no file was chosen; the edit then keeps what it had.
void StationWindow::ChooseProfile() {
    const QString file = dialogs_.OpenFileName(StationText(ST_PROFILE_FILTER, lang_));
    if (!file.isEmpty()) ProfileEdit->setText(file);
}

void StationWindow::ChooseRecord() {
    const QString file = dialogs_.SaveFileName(StationText(ST_RECORD_FILTER, lang_));
    if (!file.isEmpty()) RecordEdit->setText(file);
}

QStringList StationWindow::ChosenPorts() const {
    // Ticked ports come first, then those the pattern matches among the listed ones. The order
    // matters, as it becomes the order of the slots and tiles.
    QStringList chosen;
    for (int i = 0; i < PortList->count(); ++i)
        if (PortList->item(i)->checkState() == Qt::Checked) chosen << PortList->item(i)->text();
    const QString pattern = PatternEdit->text().trimmed();
    if (!pattern.isEmpty()) {
        QStringList listed;
        for (int i = 0; i < PortList->count(); ++i) listed << PortList->item(i)->text();
        chosen << PortsMatching(pattern, listed);
    }
    // Two names may lead to one device, and two slots must not open it together. The first name
    // met is kept, so a ticked port that also matches the pattern appears once.
    QStringList ports, devices;
    for (const QString& port : chosen) {
        const QString device = PortDevice(port);
        if (devices.contains(device)) continue;
        devices << device;
        ports << port;
    }
    return ports;
}

// The main window keeps its open port; the station does not take it from it.
QString StationWindow::RefusePorts(const QStringList& ports) const {
    // Returns the message to show, or an empty string when the ports can be used. With no port
    // chosen, the pattern decides the words: none asks for a port, "COM9*" is told that nothing
    // matches it.
    const QString pattern = PatternEdit->text().trimmed();
    if (ports.isEmpty())
        return pattern.isEmpty() ? StationText(ST_NO_PORTS, lang_)
                                 : StationText(ST_NO_MATCH, lang_).arg(pattern);
    // Compared by device and not by name, so another name for the main window's port is refused
    // too. A port that is not open there does not count.
    if (mainPort_.Active()) {
        const QString mainDevice = PortDevice(mainPort_.PortNo());
        for (const QString& port : ports)
            if (PortDevice(port) == mainDevice)
                return StationText(ST_PORT_IN_MAIN, lang_).arg(port);
    }
    return {};
}

// ---- running ----------------------------------------------------------------------------

void StationWindow::Start() {
    // Each check tells its own reason and leaves everything as it was. The record is opened last,
    // so a refused profile or port does not close the store of the run before.
    if (Running()) return;
    if (ProfileEdit->text().trimmed().isEmpty()) {
        box_.Show(StationText(ST_NO_PROFILE, lang_));
        return;
    }
    const QStringList ports = ChosenPorts();
    if (const QString refusal = RefusePorts(ports); !refusal.isEmpty()) {
        box_.Show(refusal);
        return;
    }
    const std::optional<StationJob> job = JobOfChoices();
    if (job && OpenRecord()) Run(*job, ports);
}

// A tile per port, each following its slot; the rows go to the record from this thread.
void StationWindow::Run(const StationJob& job, const QStringList& ports) {
    // Tiles and failed_ are made before the run starts because its events index both by slot.
    MakeTiles(ports, job.ask);
    // One entry per slot, emptied for each run, so a retry is never linked to a failure of an
    // earlier run.
    failed_.assign(size_t(ports.size()), SlotFailure());
    recordError_.clear();
    run_ = std::make_unique<StationRun>(job, ports);
    // The recorder's answer goes back to the run: false means that the row was not stored.
    run_->SetRecorder([this](const SlotResult& result) { return WriteRow(result); });
    connect(run_.get(), &StationRun::SlotChanged, this,
            Guard([this](const SlotEvent& event) { OnSlotChanged(event); }));
    connect(run_.get(), &StationRun::RadioDone, this,
            Guard([this](const SlotResult& result) { OnRadioDone(result); }));
    connect(run_.get(), &StationRun::Finished, this, Guard([this] { OnFinished(); }));
    for (int slot = 0; slot < tiles_.size(); ++slot) {
        // The slot is captured by value, and the connection ends with its tile, so the number
        // cannot outlive the run it belongs to.
        connect(tiles_[slot], &StationTile::Confirmed, this, [this, slot] {
            if (run_) run_->Confirm(slot);
        });
        connect(tiles_[slot], &StationTile::RetryClicked, this, [this, slot] {
            if (run_) run_->Retry(slot);
        });
    }
    ShowRunning(true);
    ShowTotals();
    ShowDay();
    // Last, when the tiles, the recorder and the connections are ready for the first event.
    run_->Start();
}

// Reads the choices once into a job, and keeps settings_, recording_ and hasTable_ for the rows
// written later. Returns nothing after telling the operator why the profile was refused.
std::optional<StationJob> StationWindow::JobOfChoices() {
    const QString file = ProfileEdit->text().trimmed();
    ProfileFault fault;
    std::optional<Profile> profile = LoadProfile(file, &fault);
    std::optional<QList<PackedPair>> pairs;
    // A profile without a table is valid and leaves pairs unset. One whose table cannot be packed
    // is dropped here, so that both kinds of refusal share the message below with the fault that
    // was filled in.
    if (profile && profile->table) {
        pairs = PackPlan(*profile->table, &fault);
        if (!pairs) profile.reset();
    }
    if (!profile) {
        box_.Show(
            StationText(ST_PROFILE_REFUSED, lang_)
                .arg(file, QString::number(fault.line), fault.args.join(QStringLiteral(", "))));
        return std::nullopt;
    }
    StationJob job;
    job.verb = CheckChoice->isChecked() ? StationJob::Verb::Check : StationJob::Verb::Apply;
    // The rows are built from this copy, so they hold the settings the job was started with.
    job.settings = settings_ = profile->settings;
    recording_ = StationOf(OperatorEdit->text().trimmed(), StationEdit->text().trimmed());
    recording_.profile = file;
    // Stored with the rows' other details, so a row tells which content of the profile was used
    // and not only its path.
    recording_.profileSha256 = profile->sha256;
    job.pairs = pairs;
    hasTable_ = pairs.has_value();
    job.line = LineChoice->currentData().value<LineSettings>();
    job.detect = DetectChoice->isChecked();
    job.ask = AskChoice->isChecked();
    return job;
}

// Opened as radioctl opens its record: a server that does not answer is no refusal, its rows
// wait in the spool until it answers.
bool StationWindow::OpenRecord() {
    // The old store is let go before the new one opens, so the same address is not held twice.
    store_.reset();
    ShowNotice({});
    const QString address = RecordEdit->text().trimmed();
    // No address means a run without a record: store_ stays empty, WriteRow accepts every row and
    // the day's line stays blank.
    if (address.isEmpty()) return true;
    OpenedStore opened = OpenStore(address, DefaultSpoolPath());
    if (!opened.store) {
        box_.Show(opened.error);
        return false;
    }
    // The store can be opened and still have something to say; that goes into the notice line and
    // does not stop the start.
    ShowNotice(opened.notice);
    store_ = std::move(opened.store);
    return true;
}

// The one writer of the record, on this thread; a row not written stops the station.
bool StationWindow::WriteRow(const SlotResult& result) {
    // Returns true when the run may go on: without a record, with the row stored, or with it kept
    // for later.
    if (!store_) return true;
    // value gives null for a slot without a tile, and the row is then written without a unit.
    StationTile* tile = tiles_.value(result.slot);
    const QString unit = tile ? tile->Unit() : QString();
    SlotFailure& failed = failed_[size_t(result.slot)];
    // RetryOf is asked before Finished takes this row in, so it answers from the slot's earlier
    // rows. The other order would compare the row with itself.
    const RecordRow row =
        FinishedRow(StationRecordRow(result, settings_, hasTable_), unit, recording_,
                    result.applied.elapsedMs, failed.RetryOf(result.retry, unit));
    failed.Finished(row);
    const StoreOutcome stored = store_->Store(row);
    if (!stored.notice.isEmpty()) ShowNotice(stored.notice);
    if (tile) tile->ShowRecordedLater(stored.kind == StoreOutcome::Kind::Later);
    // Read again after each row, so that the day's line includes the row just stored.
    ShowDay();
    if (stored.kind != StoreOutcome::Kind::NotStored) return true;
    // Only the first error is kept, and OnFinished shows it once, however many slots fail to store
    // while the run stops.
    if (recordError_.isEmpty()) recordError_ = stored.error;
    return false;
}

// Carries a slot's event to its tile. The counts are set on every event, whatever the state.
void StationWindow::OnSlotChanged(const SlotEvent& event) {
    StationTile* tile = tiles_.value(event.slot);
    if (!tile) return;
    tile->SetCounts(event.counts.passed, event.counts.Failed());
    switch (event.state) {
        case SlotState::Asking:
            tile->ShowAsking();
            break;
        case SlotState::Waiting:
            tile->ShowWaiting();
            break;
        case SlotState::Working:
            // Working comes again with each step of progress. Only the first one after another
            // state starts a radio; otherwise BeginRadio would run at every step and take the next
            // unit's serial for this one.
            if (tile->CurrentState() != StationTile::State::Working)
                event.retry ? tile->BeginRetry() : tile->BeginRadio();
            tile->ShowWorking(event.progress);
            break;
        case SlotState::Passed:
            tile->ShowPass();
            break;
        case SlotState::Failed:
            // The failure is copied into the function, which the tile calls again at each change
            // of language, long after this event is gone.
            if (const auto failure = event.failure)
                tile->ShowFail([failure](int lang) { return FailureText(*failure, lang); });
            break;  // a check's differences: shown when its result came
        case SlotState::Ended:
            tile->ShowEnded();
            break;
    }
    ShowTotals();
}

// A check that read the radio and found differences says how many.
void StationWindow::OnRadioDone(const SlotResult& result) {
    StationTile* tile = tiles_.value(result.slot);
    // Failures with a reason of their own are shown by OnSlotChanged, so only a radio that was
    // read and differs goes on from here.
    if (!tile || result.Passed() || result.applied.failure) return;
    const int count = int(result.checked.differences.size());
    tile->ShowFail([count](int lang) { return StationText(ST_WHY_DIFFERENCES, lang).arg(count); });
}

void StationWindow::OnFinished() {
    ShowRunning(false);
    ShowTotals();
    // The error is emptied as it is taken, so it is shown once.
    if (!recordError_.isEmpty()) box_.Show(std::exchange(recordError_, QString()));
}

// Only asks for the stop; the window stays in its running state until Finished arrives.
void StationWindow::Stop() {
    if (run_) run_->Stop();
}

bool StationWindow::Running() const {
    return run_ && run_->Running();
}

// The tiles of a finished run stay on show, so Running is asked first; otherwise their ports would
// count as held. Names are compared by device, as in ChosenPorts.
bool StationWindow::HoldsPort(const QString& port) const {
    if (!Running()) return false;
    const QString device = PortDevice(port);
    return std::any_of(tiles_.begin(), tiles_.end(),
                       [&](const StationTile* tile) { return PortDevice(tile->Port()) == device; });
}

// The slots' last events and rows come through this thread's loop while they end.
void StationWindow::StopAndWait() {
    if (!Running()) return;
    // A nested loop and not a blocking wait, because WriteRow and the tile updates run on this
    // thread and the slots' last rows need it.
    QEventLoop loop;
    connect(run_.get(), &StationRun::Finished, &loop, &QEventLoop::quit);
    // Ends the wait after 10 seconds at the latest. The loop is the timer's context, so a shot
    // still pending goes away with it.
    QTimer::singleShot(kStopWaitMs, &loop, &QEventLoop::quit);
    run_->Stop();
    loop.exec();
}

// The last run's tiles are kept until here, so its results stay readable until the next start. The
// tiles are added in the order of the ports, which makes a tile's index its slot number.
void StationWindow::MakeTiles(const QStringList& ports, bool ask) {
    qDeleteAll(tiles_);
    tiles_.clear();
    for (const QString& port : ports) {
        auto* tile = new StationTile(port, lang_, ask, tileArea_);
        tileFlow_->addWidget(tile);
        tiles_ << tile;
    }
}

void StationWindow::ShowRunning(bool running) {
    // The choices are locked while a run uses them: the job was read at the start, and a later
    // edit would show something other than what runs.
    for (QWidget* w : std::initializer_list<QWidget*>{ProfileEdit, ProfileBrowse, RecordEdit,
                                                      RecordBrowse, OperatorEdit, StationEdit,
                                                      portGroup_, jobGroup_, StartButton})
        w->setEnabled(!running);
    StopButton->setEnabled(running);
}

void StationWindow::ShowNotice(const QString& notice) {
    Notice->setText(notice);
    Notice->setVisible(!notice.isEmpty());
}

void StationWindow::ShowTotals() {
    // A finished run is kept, so its totals stay until the next start replaces it.
    if (!run_) {
        Totals->clear();
        return;
    }
    const SlotCounts totals = run_->Totals();
    Totals->setText(
        StationText(ST_TOTALS, lang_).arg(totals.radios).arg(totals.passed).arg(totals.Failed()));
}

// Today's rows of this station, as the record has them (every front end's and every run's).
void StationWindow::ShowDay() {
    // Needs store_ and recording_, which are set at a start, so the line is blank before the first
    // one.
    if (!store_) {
        Day->clear();
        return;
    }
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QString error;
    // Today is both the first and the last day asked for. No list means that the read failed,
    // unlike an empty list, which is shown as a day of zeros.
    const std::optional<QList<RecordRow>> rows = store_->Rows({{}, today, today}, &error);
    if (!rows) {
        Day->setText(StationText(ST_DAY_UNREAD, lang_).arg(error));
        return;
    }
    // The yield comes grouped by profile, station and day. The other stations' groups are skipped
    // and the rest added up, so the line covers all profiles this station used today.
    YieldRow day;
    for (const YieldRow& y : YieldByProfileStationDay(*rows)) {
        if (y.station != recording_.station) continue;
        day.radios += y.radios;
        day.passed += y.passed;
        day.units += y.units;
        day.firstPass += y.firstPass;
    }
    // The values go in together, so a station name that holds a percent sign and a digit is not
    // filled a second time. The yield has one decimal.
    Day->setText(StationText(ST_DAY, lang_)
                     .arg(recording_.station, QString::number(day.radios),
                          QString::number(day.passed), QString::number(day.units),
                          QString::number(day.Yield(), 'f', 1)));
}

void StationWindow::closeEvent(QCloseEvent* event) {
    // The run ends before the window closes, so its last rows still reach the record.
    StopAndWait();
    QWidget::closeEvent(event);
}
