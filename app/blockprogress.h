#pragma once

#include <QLabel>
#include <QList>
#include <QPushButton>
#include <cstdint>

// Status panel 3 during a block read or write of the frequency table: the channel being asked
// within the block ("5/16"), then how the block ended (done, or stopped at a channel); the
// tooltip says it in words. The block's buttons stay disabled while it runs.
class BlockProgress {
  public:
    BlockProgress(QLabel& panel, QList<QPushButton*> buttons) : panel_(panel), buttons_(buttons) {}

    void Step(bool write, uint8_t first, uint8_t channel);
    void Ended(bool write, uint8_t first, uint8_t stoppedAt);
    void ApplyLanguage(int lang);

  private:
    enum class State { Idle, Running, Done, Stopped };
    void Show();

    QLabel& panel_;
    QList<QPushButton*> buttons_;
    State state_ = State::Idle;
    bool write_ = false;
    uint8_t first_ = 1;
    uint8_t channel_ = 1;
    int lang_ = 0;
};
