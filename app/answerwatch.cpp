#include "app/answerwatch.h"

#include "app/langtable.h"
#include "app/owntexts.h"
#include "link/codes.h"
#include "link/commands.h"
#include "link/protocol.h"

namespace {

struct Watched {
    uint8_t code;
    OwnTxtId name;
};

// The commands the window's buttons send that the radio answers (what answers each, and the
// sizes, are the protocol table's).
constexpr Watched kWatched[] = {
    {CMD_READ_AIR_RATE, OWN_CMD_READ_AIR_RATE}, {CMD_READ_CHANNEL, OWN_CMD_READ_CHANNEL},
    {CMD_READ_POWER, OWN_CMD_READ_POWER},       {CMD_SET_CHANNEL, OWN_CMD_SET_CHANNEL},
    {CMD_SET_AIR_RATE, OWN_CMD_SET_AIR_RATE},   {CMD_SET_POWER, OWN_CMD_SET_POWER},
    {CMD_SET_MODE, OWN_CMD_SET_MODE},           {CMD_SET_SERIAL, OWN_CMD_SET_SERIAL},
};

const Watched* Find(uint8_t code) {
    for (const Watched& w : kWatched)
        if (w.code == code) return &w;
    return nullptr;
}

// The table's entry of a watched command; nullptr for any other.
const protocol::Command* WatchedCommand(uint8_t code) {
    return Find(code) ? protocol::FindCommand(code) : nullptr;
}

QString CommandName(uint8_t code, int lang) {
    const Watched* w = Find(code);
    return w ? OwnText(w->name, lang) : QString();
}

QString RadioLineText(int baudIndex, int parityIndex) {
    return QStringLiteral("%1 %2")
        .arg(protocol::BitRates[size_t(baudIndex)])
        .arg(QLatin1String(protocol::Parities[size_t(parityIndex)].caption));
}
}  // namespace

QString LineSettingsText(const ICommDevice& device) {
    return protocol::LineSettingsText(device.Baud(), int(device.Parity()), device.ByteSize(),
                                      device.StopBits() == sbOneStopBit ? 1 : 2);
}

int SerialByteBaudIndex(uint8_t settings) {
    // Encodes each index and compares the low three bits, so the decoding follows
    // SerialSettingsByte without a second table.
    for (int i = 0; i < 6; ++i)
        if ((SerialSettingsByte(i, 0) & 0x07) == (settings & 0x07)) return i;
    return -1;
}

int SerialByteParityIndex(uint8_t settings) {
    for (int i = 0; i < 3; ++i)
        if ((SerialSettingsByte(3, i) & 0x30) == (settings & 0x30)) return i;
    return -1;
}

AnswerWatch::AnswerWatch(RadioLink& link, QLabel& panel, QWidget& strip, QObject* parent)
    : QObject(parent),
      link_(link),
      sentObserver_(link.Sent().Add([this](const SentFrame& frame) { OnSent(frame); })),
      request_(link),
      panel_(panel),
      action_(new QPushButton(&strip)) {
    action_->setObjectName("StatusAction");
    action_->setAutoDefault(false);
    // Tab reaches it; a click on it keeps the focus where the user was.
    action_->setFocusPolicy(Qt::TabFocus);
    // Right of the four panels (they end at 556), inside the designed 701-pixel width.
    const QRect p = panel.geometry();
    action_->setGeometry(560, p.y(), 138, p.height());
    action_->hide();
    connect(action_, &QPushButton::clicked, this, &AnswerWatch::OnAction);
    connect(&request_, &RadioRequest::Answered, this, &AnswerWatch::OnAnswered);
    connect(&request_, &RadioRequest::TimedOut, this, &AnswerWatch::OnTimedOut);
}

AnswerWatch::~AnswerWatch() {
    // The observer's lambda holds this, so a frame sent after the object is gone must not find it
    // registered.
    link_.Sent().Remove(sentObserver_);
}

QList<uint8_t> AnswerWatch::WatchedCodes() {
    QList<uint8_t> codes;
    for (const Watched& w : kWatched) codes << w.code;
    return codes;
}

QString AnswerWatch::NoAnswerText(uint8_t code, const QString& line, int lang) {
    return OwnText(OWN_NO_ANSWER, lang).arg(CommandName(code, lang), line);
}

int AnswerWatch::WaitMs(uint8_t code) const {
    const protocol::Command* c = WatchedCommand(code);
    if (!c) return 0;
    const ICommDevice& d = link_.Device();
    return AnswerWaitMs(d.Baud(), d.Parity() != ptNoParity, d.PackageInterval(), c->FrameBytes(),
                        c->AnswerBytes());
}

// Frames of the activities are theirs to follow up, and the port may have gone with the write.
void AnswerWatch::OnSent(const SentFrame& frame) {
    // At least 6 bytes make bytes[3] readable and keep count - 6 from going negative below.
    if (frame.by != SentBy::Person || frame.count < 6 || !link_.PortOpen()) return;
    const protocol::Command* c = WatchedCommand(frame.bytes[3]);
    if (!c) return;
    CommandRequest command;
    command.code = c->code;
    // Four bytes precede the parameters and two follow: a frame of 7 bytes gives one parameter,
    // bytes[4], and one of 6 gives none.
    command.params = QByteArray(reinterpret_cast<const char*>(frame.bytes + 4), frame.count - 6);
    for (int i = 0; i < c->answerCount; ++i) command.answeredBy << c->answers[size_t(i)];
    command.timeoutMs = WaitMs(c->code);
    request_.Await(command);
}

// A late answer to the command the note names answers it all the same; the detection scan's
// find also shows the radio is heard. Either ends a no-answer note.
void AnswerWatch::OnReply(const RadioReply& reply) {
    // Goes first: if Answered is emitted within this call, the note is already settled below and
    // the same reply is not taken again as a late one.
    request_.OnReply(reply);
    if (note_ != Note::NoAnswer) return;
    if (RadioRequest::Answers(unanswered_, reply)) {
        Answered(unanswered_);
    } else if (reply.code == RPL_DETECT) {
        // unanswered_ may keep its old command: it is looked at only under a no-answer note, and
        // OnTimedOut fills it anew before setting one.
        note_ = Note::None;
        Show();
    }
}

void AnswerWatch::OnAnswered(const RadioReply&) {
    Answered(request_.Current());
}

void AnswerWatch::Answered(CommandRequest command) {
    // Answers in time and late ones both end here. Whichever command was answered, an older one is
    // no longer awaited.
    unanswered_ = {};
    if (command.code == CMD_SET_SERIAL && !command.params.isEmpty()) {
        const uint8_t settings = uint8_t(command.params.at(0));
        offerBaud_ = SerialByteBaudIndex(settings);
        offerParity_ = SerialByteParityIndex(settings);
        noteLine_ = LineSettingsText(link_.Device());
        // Must be set before the next call, which acts only on a NewSettings note.
        note_ = Note::NewSettings;
        EndOfferOncePortAtIt();  // nothing to offer when the port is there already
        Show();
        return;
    }
    if (note_ == Note::NoAnswer) note_ = Note::None;
    Show();
}

// Keeps the whole command to match a late answer, and its code and wait apart from it, because
// PortChanged empties unanswered_ while the note stays on screen.
void AnswerWatch::OnTimedOut() {
    unanswered_ = request_.Current();
    note_ = Note::NoAnswer;
    noteCode_ = request_.Current().code;
    noteWaitMs_ = request_.Current().timeoutMs;
    noteLine_ = LineSettingsText(link_.Device());
    Show();
}

// Replies from before a close or reopen never come: a late answer is no longer awaited.
void AnswerWatch::PortChanged() {
    request_.Cancel();
    unanswered_ = {};
    EndOfferOncePortAtIt();
}

void AnswerWatch::EndOfferOncePortAtIt() {
    const ICommDevice& d = link_.Device();
    if (note_ == Note::NewSettings && d.Active() && offerBaud_ >= 0 && offerParity_ >= 0 &&
        d.Baud() == protocol::BitRates[size_t(offerBaud_)] && int(d.Parity()) == offerParity_) {
        note_ = Note::None;
        Show();
    }
}

void AnswerWatch::OnAction() {
    if (note_ == Note::NoAnswer)
        emit DetectWanted();
    else if (note_ == Note::NewSettings)
        emit UseSettingsWanted(offerBaud_, offerParity_);
}

void AnswerWatch::ApplyLanguage(int lang) {
    lang_ = lang;
    Show();
}

// The strings start empty, so without a note the panel is cleared and the button hidden. The same
// happens for settings that did not decode (an index of -1).
void AnswerWatch::Show() {
    QString text, tip, action;
    if (note_ == Note::NoAnswer) {
        const QString name = CommandName(noteCode_, lang_);
        text = NoAnswerText(noteCode_, noteLine_, lang_);
        tip = OwnText(OWN_NO_ANSWER_TIP, lang_).arg(name).arg(noteWaitMs_).arg(noteLine_);
        action = LangText(TXT_DETECT_RADIO, lang_);
    } else if (note_ == Note::NewSettings && offerBaud_ >= 0 && offerParity_ >= 0) {
        const QString radio = RadioLineText(offerBaud_, offerParity_);
        text = OwnText(OWN_RADIO_MOVED, lang_).arg(radio);
        tip = OwnText(OWN_RADIO_MOVED_TIP, lang_).arg(radio, noteLine_);
        action = OwnText(OWN_USE_SETTINGS, lang_).arg(radio);
    }
    panel_.setText(text);
    panel_.setToolTip(tip);
    action_->setText(action);
    action_->setToolTip(tip);
    action_->setVisible(!action.isEmpty());
}
