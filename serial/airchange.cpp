#include "airchange.h"

#include "codes.h"
#include "commands.h"
#include "errors.h"

namespace {
const QString kStop = QStringLiteral("停止");
const QString kSend = QStringLiteral("发送");
}  // namespace

void FailureRun::Show(const QString& text) {
    host_.SetMessageLine(text);
    if (reported_) return;
    reported_ = true;  // before the box's nested loop, in which the next repeats fail
    inner_.Show(text);
}

bool AirChange::Running() const { return host_.Button29Caption() == kStop; }

bool AirChange::SendAirChannelChange(IMessageBox& box) {
    if (!link_.PortOpen()) {
        box.Show(link_.PortNotOpenText());
        return false;
    }
    const QString channel = host_.AirChannelText();
    const int size = link_.BuildCommand(CMD_AIR_SET_CHANNEL, 4, [&](uint8_t* p) {
        p[0] = ChannelByte(channel);
        p[1] = p[2] = p[3] = 0x00;
    });
    link_.SendFrame(link_.FrameBuf.data(), size, box);
    return true;
}

void AirChange::Button29Click() {
    if (!Running()) {
        if (!SendAirChannelChange()) return;
        failures_.End();
        timer3_.start(RepeatMs);
        host_.SetButton29Caption(kStop);
        host_.SetButton1Enabled(false);
    } else {
        timer3_.stop();
        host_.SetButton29Caption(kSend);
        timer4_.setInterval(StopReadMs);
        timer4_.start();
        AirChangeStage = 1;
    }
}

void AirChange::Button28Click() {
    if (SendAirChannelChange()) timer3_.start();
}

// A repeat that fails (port closed, channel text not a number) goes on; the failure is
// reported once per run of failures.
void AirChange::Timer3Timer() {
    try {
        if (SendAirChannelChange(failures_)) failures_.End();
    } catch (const Exception& e) {
        failures_.Show(e.Message());
    }
}

void AirChange::Timer4Timer() {
    timer4_.stop();
    // With the port closed, a stop step's failure belongs to the run of the repeats before it.
    if (AirChangeStage == 1) {
        const int size = link_.BuildCommand(CMD_READ_CHANNEL, 1, [](uint8_t* p) { p[0] = 0x00; });
        link_.SendFrame(link_.FrameBuf.data(), size, failures_);
        AirChangeStage = 2;
        timer4_.setInterval(StopBurstMs);
        timer4_.start();
    } else {
        std::fill(link_.FrameBuf.begin(), link_.FrameBuf.begin() + 7, uint8_t(0x55));
        link_.SendFrame(link_.FrameBuf.data(), 7, failures_);
        host_.SetButton1Enabled(true);
    }
}

bool AirChange::FormCloseQuery() {
    if (!Running()) return true;
    link_.MessageBox().Show(QStringLiteral("请停止空中改信道!!!"));
    return false;
}
