#include "serial/airchange.h"

#include "link/codes.h"
#include "link/commands.h"
#include "link/fixedtexts.h"
#include "platform/errors.h"

void FailureRun::Show(const QString& text) {
    host_.SetMessageLine(text);
    if (reported_) return;
    reported_ = true;  // before the box's nested loop, in which the next repeats fail
    inner_.Show(text);
}

bool AirChange::Running() const {
    return host_.StartStopCaption() == FixedText::Stop;
}

bool AirChange::SendAirChannelChange(IMessageBox& box) {
    if (!link_.PortOpen()) {
        box.Show(link_.PortNotOpenText());
        return false;
    }
    const QString channel = host_.ChannelText();
    const int size = link_.BuildCommand(CMD_AIR_SET_CHANNEL, ChannelParamCount, [&](uint8_t* p) {
        WriteChannelParams(p, channel, link_.ByteRangeText(channel));
    });
    link_.SendFrame(link_.FrameBuf.data(), size, box);
    return true;
}

void AirChange::StartOrStop() {
    if (!Running()) {
        if (!SendAirChannelChange()) return;
        failures_.End();
        repeatTimer_.start(RepeatMs);
        host_.SetStartStopCaption(FixedText::Stop);
        host_.SetPortToggleEnabled(false);
    } else {
        repeatTimer_.stop();
        host_.SetStartStopCaption(FixedText::Send);
        stopTimer_.setInterval(StopReadMs);
        stopTimer_.start();
        stopStage_ = 1;
    }
}

void AirChange::SendAndRepeat() {
    if (SendAirChannelChange()) repeatTimer_.start();
}

// A repeat that fails (port closed, channel text not a number) goes on; the failure is
// reported once per run of failures.
void AirChange::OnRepeatTick() {
    try {
        if (SendAirChannelChange(failures_)) failures_.End();
    } catch (const Exception& e) {
        failures_.Show(e.Message());
    }
}

void AirChange::OnStopTick() {
    stopTimer_.stop();
    // With the port closed, a stop step's failure belongs to the run of the repeats before it.
    if (stopStage_ == 1) {
        const int size = link_.BuildCommand(CMD_READ_CHANNEL, 1, [](uint8_t* p) { p[0] = 0x00; });
        link_.SendFrame(link_.FrameBuf.data(), size, failures_);
        stopStage_ = 2;
        stopTimer_.setInterval(StopBurstMs);
        stopTimer_.start();
    } else {
        std::fill(link_.FrameBuf.begin(), link_.FrameBuf.begin() + 7, uint8_t(0x55));
        link_.SendFrame(link_.FrameBuf.data(), 7, failures_);
        host_.SetPortToggleEnabled(true);
    }
}

bool AirChange::MayClose() {
    if (!Running()) return true;
    link_.MessageBox().Show(FixedText::StopAirChangeFirst);
    return false;
}
