/*
 * Plots the signal levels the radio reports on a moving time chart, with running figures, and
 * exports them as CSV or PNG. Visibility drives it: showing the window registers a package handler
 * and starts the radio's test, hiding it stops the test and removes the handler. Levels taken from
 * each package go into points_ and the chart series together, and the figures and the CSV are made
 * from points_. testing_ means the test was started over a port still open; mayTest_ means the
 * port closed during a test, so the radio may still be in it.
 */
#include "app/signalwindow.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include "app/owntexts.h"
#include "link/codes.h"
#include "radio/rssi.h"

namespace {
constexpr int kStopDrainMs = 200;  // the stop's bytes leave before a closing port drops them

// The window's module registers it when loaded (app/toolmodule.h).
const ToolModule::Registration kRegistration(
    "signal", [](const ToolServices& s, QWidget* parent) -> ToolHooks* {
        return new SignalWindow(s.link, s.dispatcher, s.dialogs, s.box, parent);
    });
}  // namespace

SignalWindow::SignalWindow(RadioLink& link, ReplyDispatcher& dispatcher, IFileDialogs& dialogs,
                           IMessageBox& box, QWidget* parent)
    : ToolWindow("SignalWindow", link, dispatcher, dialogs, box, parent) {
    PauseButton = NewButton("SignalPause");
    PauseButton->setCheckable(true);
    ClearButton = NewButton("SignalClear");
    SaveCsvButton = NewButton("SignalSaveCsv");
    SavePictureButton = NewButton("SignalSavePicture");
    Stats = new QLabel(this);
    Stats->setObjectName("SignalStats");
    State = new QLabel(this);
    State->setObjectName("SignalState");
    State->setWordWrap(true);
    // Creates view_ and both axes, so it must come before the layout takes view_ and before
    // ApplyLanguage titles the axes.
    BuildChart();

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {PauseButton, ClearButton, SaveCsvButton, SavePictureButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Stats);
    layout->addWidget(view_, 1);
    layout->addWidget(State);
    resize(820, 480);

    // PauseButton has no handler: OnPackage reads its checked state for each package, and the
    // radio's test goes on during a pause.
    connect(ClearButton, &QPushButton::clicked, this, &SignalWindow::Clear);
    connect(SaveCsvButton, &QPushButton::clicked, this, &SignalWindow::SaveCsv);
    connect(SavePictureButton, &QPushButton::clicked, this, &SignalWindow::SavePicture);
}

// Escape closes the window, as it closes a dialog.
void SignalWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

SignalWindow::~SignalWindow() {
    if (testing_) StopTest();
    dispatcher_.Received().Remove(tap_);
}

// Qt Charts draws the chart: a kept part of Qt, packaged by Debian, with a time axis, a series
// that takes points as they come and drops the oldest, and a picture of the view, all of which
// a chart drawn with QPainter would have to write again.
void SignalWindow::BuildChart() {
    series_ = new QLineSeries;
    series_->setObjectName("SignalSeries");
    chart_ = new QChart;
    // The chart takes ownership of the series and the axes, and the view takes the chart, so none
    // of them is deleted here.
    chart_->addSeries(series_);
    chart_->legend()->hide();
    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setFormat("HH:mm:ss");
    timeAxis_->setTickCount(6);
    levelAxis_ = new QValueAxis;
    levelAxis_->setRange(0, 255);  // the raw byte the radio sends, no unit claimed
    levelAxis_->setLabelFormat("%d");
    // Six ticks over 0 to 255 fall 51 apart (0, 51, 102 up to 255), so whole-number labels are
    // exact.
    levelAxis_->setTickCount(6);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(levelAxis_, Qt::AlignLeft);
    // An axis must belong to the chart before a series can be attached to it.
    series_->attachAxis(timeAxis_);
    series_->attachAxis(levelAxis_);
    view_ = new QChartView(chart_, this);
    view_->setObjectName("SignalChart");
    view_->setRenderHint(QPainter::Antialiasing);
    ShowTimeRange(QDateTime::currentDateTime());
}

// Sets the captions the constructor leaves blank; the figures and the state line are rebuilt too,
// as their text depends on the language.
void SignalWindow::ApplyLanguage(int lang) {
    lang_ = lang;
    setWindowTitle(OwnText(OWN_SIGNAL_TITLE, lang));
    PauseButton->setText(OwnText(OWN_PAUSE, lang));
    ClearButton->setText(OwnText(OWN_CLEAR, lang));
    SaveCsvButton->setText(OwnText(OWN_SAVE_CSV, lang));
    SavePictureButton->setText(OwnText(OWN_SAVE_PICTURE, lang));
    levelAxis_->setTitleText(OwnText(OWN_SIGNAL_LEVEL_AXIS, lang));
    timeAxis_->setTitleText(OwnText(OWN_SIGNAL_TIME_AXIS, lang));
    ShowStats();
    ShowState();
}

void SignalWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown many times; a nonzero tap_ means the handler is already registered,
    // and a second one would add every level twice. It is in place before the test starts.
    if (!tap_)
        tap_ = dispatcher_.Received().Add([this](const ReceivedPackage& p) { OnPackage(p); });
    StartTest();
}

void SignalWindow::hideEvent(QHideEvent* event) {
    if (testing_ || mayTest_) StopTest();
    dispatcher_.Received().Remove(tap_);
    // Zero lets the next show register the handler again.
    tap_ = 0;
    QWidget::hideEvent(event);
}

// Example: the port closes during a test, so mayTest_ becomes true and testing_ false. If the
// window is then hidden, StopTest can send nothing and mayTest_ stays. When the port opens again,
// a visible window restarts the test, while a hidden one sends the overdue stop.
void SignalWindow::PortChanged(bool open) {
    if (open && isVisible())
        StartTest();
    else if (open && mayTest_)
        StopTest();
    else if (!open && testing_)
        mayTest_ = true;
    // Must follow the branches above, which need the old value to set mayTest_.
    if (!open) testing_ = false;
    ShowState();
}

// A package after a line error is dropped: its bytes may be spoilt.
void SignalWindow::OnPackage(const ReceivedPackage& p) {
    // Levels that arrive during a pause are dropped, not held back for later.
    if (p.discarded || p.count <= 0 || PauseButton->isChecked()) return;
    // All levels of one package share this time.
    const QDateTime now = QDateTime::currentDateTime();
    for (uint8_t level : SignalLevels(p.bytes, p.count)) AddLevel(now, level);
}

// Entry i of points_ and point i of the series are the same level, so both must be added to and
// trimmed alike. Trimming happens only here: while no levels arrive, or during a pause, old points
// and the time range stay as they are.
void SignalWindow::AddLevel(const QDateTime& time, uint8_t level) {
    points_.append({time, level});
    series_->append(double(time.toMSecsSinceEpoch()), level);
    const QDateTime oldest = time.addMSecs(-ShownMs);
    // Counts the leading points that are too old, stopping at the first one young enough; a point
    // exactly ShownMs old is kept.
    qsizetype gone = 0;
    while (gone < points_.size() && points_[gone].time < oldest) ++gone;
    if (gone > 0) {
        points_.remove(0, gone);
        series_->removePoints(0, int(gone));
    }
    ShowTimeRange(time);
    ShowStats();
}

void SignalWindow::Clear() {
    points_.clear();
    series_->clear();
    ShowTimeRange(QDateTime::currentDateTime());
    ShowStats();
}

void SignalWindow::StartTest() {
    // With the port closed nothing changes; PortChanged calls again once it opens.
    if (!link_.PortOpen()) return;
    link_.SendCommand(CMD_TEST_RX, {0x00});
    testing_ = true;
    mayTest_ = false;
    ShowState();
}

void SignalWindow::StopTest() {
    // Returns with mayTest_ untouched, so a stop that could not be sent is still remembered.
    if (!link_.PortOpen()) return;
    link_.SendCommand(CMD_TEST_STOP, {0x00});
    link_.Device().Drain(kStopDrainMs);
    testing_ = false;
    mayTest_ = false;
    ShowState();
}

void SignalWindow::ShowState() {
    if (testing_)
        State->setText(OwnText(OWN_SIGNAL_TESTING, lang_).arg(link_.Device().PortNo()));
    else
        State->setText(OwnText(mayTest_ ? OWN_SIGNAL_MAY_TEST : OWN_SIGNAL_PORT_CLOSED, lang_));
}

void SignalWindow::ShowStats() {
    // Worked out afresh from the points still held, so the figures cover the same span as the
    // chart.
    QList<uint8_t> levels;
    for (const Point& p : points_) levels << p.level;
    const SignalSummary s = Summarize(levels);
    Stats->setText(s.count == 0
                       ? OwnText(OWN_SIGNAL_NO_LEVELS, lang_)
                       : OwnText(OWN_SIGNAL_STATS, lang_)
                             .arg(QString::number(s.count), QString::number(s.minimum),
                                  QString::number(s.mean, 'f', 1), QString::number(s.maximum)));
}

void SignalWindow::ShowTimeRange(const QDateTime& latest) {
    timeAxis_->setRange(latest.addMSecs(-ShownMs), latest);
}

void SignalWindow::SaveCsv() {
    // The CSV is made when the callback runs, from points_ as it stands then.
    SaveToChosenFile(
        OwnText(OWN_CSV_FILTER, lang_), [this](const QString&) { return CsvBytes(); }, lang_);
}

// The picture is taken before the dialog opens over the window.
void SignalWindow::SavePicture() {
    const QByteArray picture = PictureBytes();
    SaveToChosenFile(
        OwnText(OWN_PNG_FILTER, lang_), [&](const QString&) { return picture; }, lang_);
}

// Holds only the levels not yet trimmed or cleared; with none, the result is the heading line
// alone. The heading is the same in every language.
QByteArray SignalWindow::CsvBytes() const {
    QByteArray csv = "time,rssi\r\n";
    for (const Point& p : points_)
        csv += SignalTimeText(p.time).toUtf8() + ',' + QByteArray::number(p.level) + "\r\n";
    return csv;
}

QByteArray SignalWindow::PictureBytes() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Grabs the view as laid out now, so the picture has the chart's current size and time range.
    view_->grab().save(&buffer, "PNG");
    return bytes;
}
