#include "serial/airchange.h"

#include "link/codes.h"
#include "link/commands.h"
#include "link/fixedtexts.h"
#include "platform/errors.h"

void OneAtATimeBox::Show(const QString& text) {
    if (open_) return;
    open_ = true;
    try {
        inner_.Show(text);
    } catch (...) {
        open_ = false;
        throw;
    }
    open_ = false;
}

bool AirChange::Running() const { return host_.StartStopCaption() == FixedText::Stop; }

bool AirChange::SendAirChannelChange(IMessageBox& box) {
    if (!link_.PortOpen()) {
        box.Show(link_.PortNotOpenText());
        return false;
    }
    const QString channel = host_.ChannelText();
    const int size = link_.BuildCommand(CMD_AIR_SET_CHANNEL, ChannelParamCount,
                                        [&](uint8_t* p) { WriteChannelParams(p, channel); });
    link_.SendFrame(link_.FrameBuf.data(), size, box);
    return true;
}

void AirChange::StartOrStop() {
    if (!Running()) {
        if (!SendAirChannelChange()) return;
        repeatTimer_.start(RepeatMs);
        host_.SetStartStopCaption(FixedText::Stop);
        host_.SetPortToggleEnabled(false);
    } else {
        repeatTimer_.stop();
        host_.SetStartStopCaption(FixedText::Send);
        stopTimer_.setInterval(StopReadMs);
        stopTimer_.start();
        AirChangeStage = 1;
    }
}

void AirChange::SendAndRepeat() {
    if (SendAirChannelChange()) repeatTimer_.start();
}

// A repeat that fails (port closed, channel text not a number) reports through one box at a
// time while the timer keeps firing.
void AirChange::OnRepeatTick() {
    try {
        SendAirChannelChange(repeatBox_);
    } catch (const Exception& e) {
        repeatBox_.Show(e.Message());
    }
}

void AirChange::OnStopTick() {
    stopTimer_.stop();
    if (AirChangeStage == 1) {
        link_.SendCommand(CMD_READ_CHANNEL, {0x00});
        AirChangeStage = 2;
        stopTimer_.setInterval(StopBurstMs);
        stopTimer_.start();
    } else {
        std::fill(link_.FrameBuf.begin(), link_.FrameBuf.begin() + 7, uint8_t(0x55));
        link_.SendFrame(link_.FrameBuf.data(), 7);
        host_.SetPortToggleEnabled(true);
    }
}

bool AirChange::MayClose() {
    if (!Running()) return true;
    link_.MessageBox().Show(FixedText::StopAirChangeFirst);
    return false;
}
