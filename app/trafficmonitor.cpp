/*
 * Shows the traffic log in a table and feeds it from two observer lists, one for sent frames and
 * one for received packages. Showing the window or releasing pause attaches the observers; hiding,
 * pausing or destroying it detaches them. Each observed frame goes to the log, whose model signals
 * come back here to scroll the table and refresh the row count. The observer ids are the only
 * record of being attached.
 */
#include "app/trafficmonitor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "app/owntexts.h"

TrafficMonitor::TrafficMonitor(RadioLink& link, ReplyDispatcher& dispatcher, IFileDialogs& dialogs,
                               IMessageBox& box, QWidget* parent)
    : ToolWindow("TrafficMonitor", link, dispatcher, dialogs, box, parent) {
    log_ = new TrafficLog(this);
    PauseButton = NewButton("MonitorPause");
    PauseButton->setCheckable(true);
    ClearButton = NewButton("MonitorClear");
    SaveButton = NewButton("MonitorSave");
    rowCount_ = new QLabel(this);
    rowCount_->setObjectName("MonitorRowCount");

    table_ = new QTableView(this);
    table_->setObjectName("MonitorTable");
    table_->setModel(log_);
    table_->setWordWrap(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTabKeyNavigation(false);  // the arrow keys move within it, Tab goes on
    // Fixed row heights: the view never measures rows, so thousands of them cost no layout.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(TrafficLog::TimeColumn, 90);
    table_->setColumnWidth(TrafficLog::DirectionColumn, 70);
    table_->setColumnWidth(TrafficLog::BytesColumn, 330);

    auto* buttons = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(PauseButton), static_cast<QWidget*>(ClearButton),
                       static_cast<QWidget*>(SaveButton)})
        buttons->addWidget(w);
    buttons->addWidget(rowCount_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(table_);
    resize(980, 420);

    // Releasing pause while the window is hidden attaches nothing; showEvent does that when the
    // window next opens.
    connect(PauseButton, &QPushButton::toggled, this, [this](bool paused) {
        if (paused)
            Detach();
        else if (isVisible())
            Attach();
    });
    connect(ClearButton, &QPushButton::clicked, log_, &TrafficLog::Clear);
    connect(SaveButton, &QPushButton::clicked, this, &TrafficMonitor::Save);
    // The position must be read before the rows go in, because they raise the maximum. A bar at 40
    // of 40 follows; one at 35 of 40 stays put. When all rows fit, 0 of 0 also follows.
    connect(log_, &TrafficLog::rowsAboutToBeInserted, this, [this] {
        // Follow the newest row unless the user has scrolled up to read older ones.
        const QScrollBar* bar = table_->verticalScrollBar();
        followNewRows_ = bar->value() >= bar->maximum();
    });
    connect(log_, &TrafficLog::rowsInserted, this, &TrafficMonitor::FollowNewRows);
    connect(log_, &TrafficLog::modelReset, this, &TrafficMonitor::ShowRowCount);
}

// The observers capture this window, so they must be gone before it is. The link and the
// dispatcher must therefore outlive it.
TrafficMonitor::~TrafficMonitor() {
    Detach();
}

void TrafficMonitor::ApplyLanguage(int lang) {
    lang_ = lang;
    setWindowTitle(OwnText(OWN_MONITOR_TITLE, lang));
    PauseButton->setText(OwnText(OWN_PAUSE, lang));
    ClearButton->setText(OwnText(OWN_CLEAR, lang));
    SaveButton->setText(OwnText(OWN_SAVE, lang));
    log_->SetLanguage(lang);
    ShowRowCount();
}

void TrafficMonitor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!PauseButton->isChecked()) Attach();
}

void TrafficMonitor::hideEvent(QHideEvent* event) {
    Detach();
    QWidget::hideEvent(event);
}

void TrafficMonitor::Attach() {
    // A second registration would overwrite the ids of the first, and Detach could then no longer
    // remove it.
    if (Tapping()) return;
    sentObserver_ = link_.Sent().Add(
        [this](const SentFrame& f) { log_->AddSent(f.bytes, f.count, f.written); });
    receivedObserver_ = dispatcher_.Received().Add([this](const ReceivedPackage& p) {
        log_->AddReceived(p.bytes, p.count, p.notifyType, p.discarded);
    });
}

// Also runs with nothing attached, as when a paused window is hidden, so Remove must accept the id
// 0.
void TrafficMonitor::Detach() {
    link_.Sent().Remove(sentObserver_);
    dispatcher_.Received().Remove(receivedObserver_);
    sentObserver_ = receivedObserver_ = 0;
}

void TrafficMonitor::FollowNewRows() {
    // Uses the answer taken before the insertion; asking now would compare with the new maximum.
    if (followNewRows_) table_->scrollToBottom();
    ShowRowCount();
}

void TrafficMonitor::ShowRowCount() {
    rowCount_->setText(
        OwnText(OWN_ROW_COUNT, lang_).arg(log_->rowCount()).arg(TrafficLog::MaxRows));
}

void TrafficMonitor::Save() {
    SaveToChosenFile(
        OwnText(OWN_SAVE_FILTER, lang_),
        [this](const QString& file) {
            // The chosen name's ending picks the format: "log.CSV" gives CSV, while any other
            // ending, or none, gives tab-separated text.
            const bool csv = file.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
            return csv ? log_->ToCsv() : log_->ToText();
        },
        lang_);
}
