/*
 * Shows one port's slot as a tile and collects the serials typed or scanned into its field. The
 * Show methods for a state go through Show, which sets the colours, the field and the Retry button
 * and drops the old reason; ApplyLanguage then writes the texts again from the stored members, so
 * it serves as the refresh as well as the change of language. A serial travels from the field to
 * nextUnit_ on Enter, and to unit_ when BeginRadio starts the next radio.
 */
#include "app/stationtile.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/accessiblenames.h"
#include "app/stationtexts.h"
#include "app/widgets.h"

namespace {
// The state's colours: white or black type on a fill, told apart by colour and by word.
struct Look {
    // Background colour of the state label, put into its style sheet by Show.
    const char* fill;
    // Text colour on that background: black on the amber of Working, white on the others.
    const char* ink;
};
// Waiting and Stopped share the grey after the switch, so only the word tells those two apart.
Look LookOf(StationTile::State state) {
    switch (state) {
        case StationTile::State::Asking:
            return {"#1565c0", "#ffffff"};
        case StationTile::State::Working:
            return {"#f9a825", "#000000"};
        case StationTile::State::Pass:
            return {"#2e7d32", "#ffffff"};
        case StationTile::State::Fail:
            return {"#c62828", "#ffffff"};
        case StationTile::State::Waiting:
        case StationTile::State::Stopped:
            break;
    }
    return {"#546e7a", "#ffffff"};
}

constexpr int kStatePixels = 34;  // the state's type: readable from a few metres
constexpr int kPortPixels = 16;
constexpr int kReasonPixels = 15;  // why it failed: read at the tile
}  // namespace

// Builds the controls without words; ApplyLanguage at the end fills them in, and it touches every
// label, the button and the field, so they must all exist by then.
StationTile::StationTile(const QString& port, int lang, bool asks, QWidget* parent)
    : QFrame(parent), port_(port), lang_(lang), asks_(asks) {
    setObjectName(QStringLiteral("StationTile"));
    setFrameShape(QFrame::StyledPanel);
    // A long port name loses its middle, not its end, where names of similar ports often differ.
    portLabel_ = new ElidedLabel(port, Qt::ElideMiddle, this);
    portLabel_->setObjectName(QStringLiteral("TilePort"));
    QFont portFont = portLabel_->font();
    portFont.setPixelSize(kPortPixels);
    portFont.setBold(true);
    portLabel_->setFont(portFont);
    stateLabel_ = new QLabel(this);
    stateLabel_->setObjectName(QStringLiteral("TileState"));
    stateLabel_->setAlignment(Qt::AlignCenter);
    stateLabel_->setWordWrap(true);  // a long state takes two lines, not a wider tile
    // 68 pixels are reserved even for a short word, so the tile moves less when a longer state
    // wraps.
    stateLabel_->setMinimumHeight(kStatePixels * 2);
    QFont stateFont = stateLabel_->font();
    stateFont.setPixelSize(kStatePixels);
    stateFont.setBold(true);
    stateLabel_->setFont(stateFont);
    reasonLabel_ = new QLabel(this);
    reasonLabel_->setObjectName(QStringLiteral("TileReason"));
    reasonLabel_->setWordWrap(true);
    QFont reasonFont = reasonLabel_->font();
    reasonFont.setPixelSize(kReasonPixels);
    reasonLabel_->setFont(reasonFont);
    unitLabel_ = new QLabel(this);
    unitLabel_->setObjectName(QStringLiteral("TileUnit"));
    countsLabel_ = new QLabel(this);
    countsLabel_->setObjectName(QStringLiteral("TileCounts"));
    laterLabel_ = new QLabel(this);
    laterLabel_->setObjectName(QStringLiteral("TileLater"));
    ask_ = new QLineEdit(this);
    ask_->setObjectName(QStringLiteral("TileAsk"));
    connect(ask_, &QLineEdit::returnPressed, this, [this] { OnEnter(); });
    retry_ = new QPushButton(this);
    retry_->setObjectName(QStringLiteral("TileRetry"));
    retry_->setAutoDefault(false);
    retry_->hide();
    connect(retry_, &QPushButton::clicked, this, [this] {
        retry_->hide();  // pressed once: the slot sets the radio up again
        emit RetryClicked();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);  // sixteen tiles in sight on a full-HD screen
    layout->addWidget(portLabel_);
    layout->addWidget(stateLabel_);
    // The reason takes the spare height, which keeps the unit, counts and field at the bottom of
    // the tile.
    layout->addWidget(reasonLabel_, 1);
    layout->addWidget(retry_);
    layout->addWidget(unitLabel_);
    layout->addWidget(countsLabel_);
    layout->addWidget(laterLabel_);
    layout->addWidget(ask_);
    setMinimumWidth(260);
    ApplyLanguage(lang);
}

QString StationTile::StateText() const {
    return stateLabel_->text();
}
QString StationTile::ReasonText() const {
    return reasonLabel_->text();
}
QString StationTile::CountsText() const {
    return countsLabel_->text();
}
QString StationTile::UnitText() const {
    return unitLabel_->text();
}

// A scanner ends the label's serial with Enter: it is the next radio's unit, and with
// confirmation before each radio the confirmation too. An empty line keeps a serial entered
// before it.
void StationTile::OnEnter() {
    const QString line = ask_->text().trimmed();
    // Cleared on every Enter, so that the next scan does not run on from this one.
    ask_->clear();
    // Stored before Confirmed is emitted, so the serial is in place when the confirmed radio
    // starts and BeginRadio asks for it. A second serial entered before that replaces the first.
    if (!line.isEmpty()) nextUnit_ = line;
    if (state_ == State::Asking) emit Confirmed(line);
}

// Called for a new radio, not for a retry. A serial ended with Enter wins over text still in the
// field: with "A1" entered and "B2" being typed, the unit is A1 and B2 stays in the field for the
// radio after. With nothing entered, B2 itself is taken.
void StationTile::BeginRadio() {
    unit_ = nextUnit_.isEmpty() ? ask_->text().trimmed() : nextUnit_;
    // Must come before nextUnit_ is cleared, or the test would hold every time and wipe a serial
    // meant for the next radio.
    if (nextUnit_.isEmpty()) ask_->clear();
    nextUnit_.clear();
    // The earlier radio's note goes, and the refresh inside also puts the new unit on its label.
    ShowRecordedLater(false);
}

// Leaves unit_, nextUnit_ and the field alone, unlike BeginRadio; only the note about the failed
// attempt's row goes.
void StationTile::BeginRetry() {
    ShowRecordedLater(false);
}

// A Pass or Fail tile skips Show, which would drop its reason, so Retry has to be hidden here
// separately.
void StationTile::ShowEnded() {
    if (state_ != State::Pass && state_ != State::Fail) Show(State::Stopped);
    retry_->hide();
}

void StationTile::ShowRecordedLater(bool later) {
    later_ = later;
    ApplyLanguage(lang_);
}

void StationTile::ShowWaiting() {
    Show(State::Waiting);
}
void StationTile::ShowStopped() {
    Show(State::Stopped);
}
void StationTile::ShowPass() {
    Show(State::Pass);
}

// Show enables the field before it gets the focus, which a disabled field cannot take. When
// several slots ask, the scanner types into the tile that asked last.
void StationTile::ShowAsking() {
    Show(State::Asking);
    ask_->setFocus();
}

// The progress is stored first because Show writes the label from it through WorkingText.
void StationTile::ShowWorking(const Progress& progress) {
    progress_ = progress;
    Show(State::Working);
}

// Show clears why_, so the reason is set after it; the other order would leave a failed tile
// without one.
void StationTile::ShowFail(std::function<QString(int)> why) {
    Show(State::Fail);
    ShowNote(std::move(why));
}

// The function is kept, not its text, so that ApplyLanguage can ask for the words again in another
// language.
void StationTile::ShowNote(std::function<QString(int)> note) {
    why_ = std::move(note);
    ApplyLanguage(lang_);
}

// Both numbers are kept as well as shown, because a change of language rebuilds the label from
// them.
void StationTile::SetCounts(int passed, int failed) {
    passed_ = passed;
    failed_ = failed;
    countsLabel_->setText(StationText(ST_COUNTS, lang_).arg(passed).arg(failed));
}

// The one place where state_ changes. A reason belongs to the state it was given for, so each call
// drops it, even when the state stays the same.
void StationTile::Show(State state) {
    state_ = state;
    why_ = nullptr;
    // The field stays usable while a radio is worked on, so the next unit's serial can be scanned
    // ahead.
    ask_->setEnabled(state != State::Stopped);
    retry_->setVisible(state == State::Fail);
    const Look look = LookOf(state);
    stateLabel_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; }")
                                   .arg(QLatin1String(look.fill), QLatin1String(look.ink)));
    ApplyLanguage(lang_);
}

// Reading 3 of 16 gives "reading 3/16", and a scan names the line settings being tried. Idle has
// no count and falls through to the plain word for working.
QString StationTile::WorkingText() const {
    const auto n = [this](StationTxtId row) {
        return StationText(row, lang_).arg(progress_.n).arg(progress_.of);
    };
    switch (progress_.step) {
        case Progress::Step::Scanning:
            return StationText(ST_SCANNING, lang_).arg(progress_.line.Text());
        case Progress::Step::Reading:
            return n(ST_READING);
        case Progress::Step::Writing:
            return n(ST_WRITING);
        case Progress::Step::Verifying:
            return n(ST_VERIFYING);
        case Progress::Step::Idle:
            break;
    }
    return StationText(ST_WORKING, lang_);
}

// lang_ is set first because WorkingText reads it rather than the parameter.
void StationTile::ApplyLanguage(int lang) {
    lang_ = lang;
    // Indexed by State, so it must follow that enum's order. ST_WORKING only holds its place,
    // since Working gets its words from WorkingText.
    static constexpr StationTxtId kWords[] = {ST_WAITING, ST_ASKING, ST_WORKING,
                                              ST_PASS,    ST_FAIL,   ST_STOPPED};
    stateLabel_->setText(state_ == State::Working ? WorkingText()
                                                  : StationText(kWords[int(state_)], lang));
    reasonLabel_->setText(why_ ? why_(lang) : QString());
    unitLabel_->setText(unit_.isEmpty() ? QString() : StationText(ST_UNIT, lang).arg(unit_));
    countsLabel_->setText(StationText(ST_COUNTS, lang).arg(passed_).arg(failed_));
    laterLabel_->setText(later_ ? StationText(ST_RECORDED_LATER, lang) : QString());
    retry_->setText(StationText(ST_RETRY, lang));
    // The port is part of the name, because the Retry buttons of all tiles carry the same word.
    retry_->setAccessibleName(port_ + QStringLiteral(": ") + Spoken(StationText(ST_RETRY, lang)));
    ask_->setPlaceholderText(StationText(asks_ ? ST_ASK_HINT : ST_UNIT_HINT, lang));
    ask_->setAccessibleName(StationText(asks_ ? ST_ASK_NAME : ST_UNIT_NAME, lang).arg(port_));
}
