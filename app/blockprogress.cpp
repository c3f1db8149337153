/*
 * Keeps the state of the latest block run and redraws the panel from it. Step is called for each
 * channel asked and Ended once at the end; both store the state first and then call Show, which
 * ApplyLanguage also uses to redraw in another language.
 */
#include "app/blockprogress.h"

#include "freq/blocksequences.h"
#include "app/owntexts.h"

void BlockProgress::Step(bool write, uint8_t first, uint8_t channel) {
    state_ = State::Running;
    write_ = write;
    first_ = first;
    channel_ = channel;
    for (QPushButton* b : buttons_) b->setEnabled(false);
    Show();
}

void BlockProgress::Ended(bool write, uint8_t first, uint8_t stoppedAt) {
    state_ = stoppedAt == 0 ? State::Done : State::Stopped;
    write_ = write;
    first_ = first;
    // 0 means the block ran to its end, and channel_ then keeps the last channel asked.
    if (stoppedAt != 0) channel_ = stoppedAt;
    for (QPushButton* b : buttons_) b->setEnabled(true);
    Show();
}

void BlockProgress::ApplyLanguage(int lang) {
    lang_ = lang;
    Show();
}

void BlockProgress::Show() {
    // Before the first run the panel's text is left alone, even on a language change.
    if (state_ == State::Idle) return;
    const int last = first_ + BlockSequences::BlockLength - 1;
    const QString what =
        OwnText(write_ ? OWN_BLOCK_WRITE : OWN_BLOCK_READ, lang_).arg(first_).arg(last);
    QString text, state;
    switch (state_) {
        case State::Running:
            // Counts within the block: channel 21 of a block that starts at 17 is 5.
            text =
                QStringLiteral("%1/%2").arg(channel_ - first_ + 1).arg(BlockSequences::BlockLength);
            state = OwnText(OWN_BLOCK_AT, lang_).arg(channel_);
            break;
        case State::Done:
            text = state = OwnText(OWN_BLOCK_DONE, lang_);
            break;
        case State::Stopped:
            text = OwnText(OWN_BLOCK_STOPPED, lang_).arg(channel_);
            state = OwnText(OWN_BLOCK_STOPPED_TIP, lang_).arg(channel_);
            break;
        case State::Idle:
            break;
    }
    panel_.setText(text);
    panel_.setToolTip(what + OwnText(OWN_BLOCK_TIP_SEPARATOR, lang_) + state);
}
