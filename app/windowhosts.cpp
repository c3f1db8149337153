/*
 * Connects the link, the port, the detection scan, the channel change, the block sequences and the
 * profile window to the main window's controls. Activities ask these adapters for field values and
 * texts in the current language, and hand back what to show. Radio replies are sorted by code into
 * fields and into the sequences waiting for them. The adapters keep no state but a reference to
 * the form, which must outlive them. The port loan has a fixed order: a successful TakePort leaves
 * the window disabled and the port closed until GiveBackPort.
 */
#include "app/windowhosts.h"

#include "app/answerwatch.h"
#include "app/frequencywiring.h"
#include "app/mainwindow.h"
#include "app/owntexts.h"
#include "link/codes.h"
#include "link/commands.h"
#include "link/protocol.h"

void WindowLinkHost::SetMessageLine(const QString& text) {
    form_.StatusPanels[2]->setText(text);
}

QString WindowLinkHost::PortNotOpenText() const {
    return form_.Text(TXT_PORT_NOT_OPEN);
}

QString WindowLinkHost::ByteRangeText(const QString& typed) const {
    return OwnText(OWN_BYTE_RANGE, form_.LangIndex).arg(typed);
}

// ---- replies ----------------------------------------------------------------------------

void WindowReplyEffects::OnReply(const RadioReply& reply) {
    // A reply is not matched to the command that caused it; its code alone decides what changes.
    // Codes without a case leave the window as it is.
    switch (reply.code) {
        case RPL_OK:
            form_.StatusPanels[2]->setText(form_.Text(TXT_CMD_OK));
            form_.Frequencies().AdvanceBlockWriteOnOk();
            break;
        case RPL_AIR_RATE:
            // A rate without an index leaves the box on its former item, whereas an unknown power
            // level below clears its box.
            if (const int index = AirRateIndex(reply.Param(0)); index >= 0)
                form_.ComboBox7->setCurrentIndex(index);
            break;
        case RPL_CHANNEL:
            form_.Edit1->setText(QString::number(reply.Param(0)));
            form_.Edit4->setText(QString::number(reply.Param(0)));
            break;
        case RPL_DETECT:
            form_.Detect().AcceptDetectReply();
            break;
        case RPL_POWER:
            // Levels count from 1 and items from 0, so level 3 selects item 2. Level 0 or 5
            // matches no item and clears the box instead of leaving an old level on show.
            if (const uint8_t level = reply.Param(0); level >= 1 && level <= 4)
                form_.ComboBox10->setCurrentIndex(level - 1);
            else
                form_.ComboBox10->ClearSelection();
            break;
        case RPL_FREQ_WRITTEN:
            form_.Frequencies().AdvanceBlockWriteOnWritten();
            break;
        case RPL_FREQ:  // the channel, then its 8 frequency bytes
            form_.Frequencies().ShowChannelFrequency(reply.Param(0), reply.Data() + 1);
            form_.Frequencies().AdvanceBlockRead(reply.Param(0));
            break;
        default:
            break;
    }
}

// ---- port -------------------------------------------------------------------------------

LineChoices WindowPortHost::CurrentLineChoices() const {
    // Each index is -1 when the box's text matches no item, so the receiver must cope with a
    // missing choice.
    return {form_.ComboBox2->SelectedIndex(), form_.ComboBox3->SelectedIndex(),
            form_.ComboBox4->SelectedIndex(), form_.ComboBox5->SelectedIndex()};
}

void WindowPortHost::ShowPortState(bool open) {
    form_.ShowPortState(open);
}

QString WindowPortHost::CauseText(const PortCause& cause) const {
    return PortCauseText(cause, form_.LangIndex);
}

// ---- detection scan ---------------------------------------------------------------------

int WindowDetectHost::BaudIndex() const {
    return form_.ComboBox2->SelectedIndex();
}

int WindowDetectHost::ParityIndex() const {
    return form_.ComboBox4->SelectedIndex();
}

void WindowDetectHost::SelectLineCombination(int baudIndex, int parityIndex) {
    // Setting the index emits neither activated nor textEdited, so handlers connected through
    // OnUserChange do not take this for the user's choice.
    form_.ComboBox2->setCurrentIndex(baudIndex);
    form_.ComboBox4->setCurrentIndex(parityIndex);
}

void WindowDetectHost::CopyToRadioSettings() {
    // The copy goes by position: item 3 of one box selects item 3 of the other, so both lists must
    // keep the same order. A typed text that matches no item gives -1 and clears the target.
    const int rate = form_.ComboBox2->SelectedIndex();
    const int parity = form_.ComboBox4->SelectedIndex();
    if (rate >= 0)
        form_.ComboBox6->setCurrentIndex(rate);
    else
        form_.ComboBox6->ClearSelection();
    if (parity >= 0)
        form_.ComboBox8->setCurrentIndex(parity);
    else
        form_.ComboBox8->ClearSelection();
}

void WindowDetectHost::ClearLog() {
    form_.Memo1->Clear();
}

void WindowDetectHost::AddLogLine(const QString& line) {
    form_.Memo1->AddLine(line);
}

QString WindowDetectHost::DetectRadioText() const {
    return form_.Text(TXT_DETECT_RADIO);
}

QString WindowDetectHost::ConnectOkText() const {
    return form_.Text(TXT_CONNECT_OK);
}

QString WindowDetectHost::ConnectErrText() const {
    return form_.Text(TXT_CONNECT_ERR);
}

// ---- over-the-air channel change --------------------------------------------------------

QString WindowAirChangeHost::ChannelText() const {
    return form_.Edit5->text();
}

QString WindowAirChangeHost::StartStopCaption() const {
    return form_.Button(29)->text();
}

void WindowAirChangeHost::SetStartStopCaption(const QString& caption) {
    form_.Button(29)->setText(caption);
}

void WindowAirChangeHost::SetPortToggleEnabled(bool enabled) {
    form_.Button(1)->setEnabled(enabled);
}

void WindowAirChangeHost::SetMessageLine(const QString& text) {
    form_.StatusPanels[2]->setText(text);
}

// ---- frequency tab ----------------------------------------------------------------------

QString WindowBlockHost::BlockRunningText() const {
    return OwnText(OWN_BLOCK_RUNNING, form_.LangIndex);
}

QString WindowBlockHost::BlockNoAnswerText(uint8_t channel) const {
    return OwnText(OWN_BLOCK_NO_ANSWER, form_.LangIndex).arg(channel);
}

void WindowBlockHost::BlockStep(bool write, uint8_t first, uint8_t channel) {
    form_.Progress().Step(write, first, channel);
}

void WindowBlockHost::BlockEnded(bool write, uint8_t first, uint8_t stoppedAt) {
    form_.Progress().Ended(write, first, stoppedAt);
}

// ---- profile window ---------------------------------------------------------------------

std::optional<PortLoan> WindowProfileHost::TakePort(QString* why) {
    // Both refusals come before anything is changed, so a caller that gets no loan has nothing to
    // give back. The reason is written without a null check: why must point to a string.
    ICommDevice& device = form_.QzCommDevice1();
    if (!device.Active()) {
        *why = OwnText(OWN_PROFILE_PORT_CLOSED, form_.LangIndex);
        return std::nullopt;
    }
    if (form_.AirChanger().InProgress()) {
        *why = OwnText(OWN_PROFILE_AIR_BUSY, form_.LangIndex);
        return std::nullopt;
    }
    // The scan ends before the settings are read and the port closes, so it does not run on
    // without its port.
    form_.Detect().End();
    // Taken while the port is still open; GiveBackPort later compares these line settings with the
    // radio's to see whether it moved.
    const PortLoan loan{device.PortNo(), {device.Baud(), device.Parity()}};
    // Disabling the central widget disables every control inside it, and only GiveBackPort enables
    // it again here.
    form_.centralWidget()->setEnabled(false);
    form_.Port().ClosePort();
    return loan;
}

// The fields show what the radio holds, through the program's own setters: no change
// handler runs and nothing is sent.
void WindowProfileHost::ShowHolds(const RadioHolds& h) {
    // Each value is optional, and one that is absent leaves its fields untouched. The power level
    // counts from 1, so level 4 selects item 3.
    if (h.channel) {
        form_.Edit1->setText(QString::number(*h.channel));
        form_.Edit4->setText(QString::number(*h.channel));
    }
    if (h.power) form_.ComboBox10->setCurrentIndex(*h.power - 1);
    if (h.airRate) form_.ComboBox7->setCurrentIndex(protocol::BitRateIndex(*h.airRate));
    if (h.mode) form_.ComboBox9->setCurrentIndex(*h.mode == ModeByte(0) ? 0 : 1);
    if (h.line) {
        form_.ComboBox6->setCurrentIndex(protocol::BitRateIndex(h.line->baud));
        // The parity's numeric value serves as the item index, so the enumeration and the list
        // must keep the same order.
        form_.ComboBox8->setCurrentIndex(int(h.line->parity));
    }
    // Channels count from 1: with tableChannels 3, rows 1 to 3 are overwritten and later rows keep
    // their text. With 0 nothing is touched.
    for (int n = 1; n <= h.tableChannels; ++n) {
        form_.TxEdits[n]->setText(h.table.Tx(n));
        form_.RxEdits[n]->setText(h.table.Rx(n));
    }
}

// The port opens again as the person opens it, at the radio's new line settings when an
// apply moved the radio (the drop-downs follow), and status panel 0 says so.
void WindowProfileHost::GiveBackPort(const PortLoan& loan, const RadioHolds& holds) {
    ShowHolds(holds);
    // Unknown line settings count as not moved. A port lent at 9600 with the radio now at 19200
    // counts as moved, and so does a change of parity alone.
    const bool moved = holds.line && *holds.line != loan.line;
    if (moved) {
        // Must come before OpenPort, since CurrentLineChoices reads the line settings from these
        // boxes.
        form_.ComboBox2->setCurrentIndex(protocol::BitRateIndex(holds.line->baud));
        form_.ComboBox4->setCurrentIndex(int(holds.line->parity));
    }
    // Nothing returns before this line, so the controls come back even if the port then fails to
    // open.
    form_.centralWidget()->setEnabled(true);
    form_.Port().OpenPort();
    ICommDevice& device = form_.QzCommDevice1();
    // Activity is checked after the opening attempt: if that failed, panel 0 keeps its text rather
    // than claiming the port followed the radio.
    if (!moved || !device.Active()) return;
    QLabel* panel = form_.StatusPanels[0];
    panel->setText(OwnText(OWN_LINE_FOLLOWED, form_.LangIndex));
    // Passing both strings to one arg call fills them in a single pass, so a percent sign in the
    // port name is not taken for a place marker.
    panel->setToolTip(OwnText(OWN_LINE_FOLLOWED_TIP, form_.LangIndex)
                          .arg(device.PortNo(), LineSettingsText(device)));
}

IFileDialogs& WindowProfileHost::Dialogs() {
    return form_.FileDialogs();
}
