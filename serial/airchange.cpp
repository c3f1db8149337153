#include "airchange.h"

#include "codes.h"
#include "commands.h"
#include "errors.h"

namespace {
const QString kStop = QStringLiteral("停止");
const QString kSend = QStringLiteral("发送");
}  // namespace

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

// A repeat that fails (port closed, channel text not a number) reports through one box at a
// time while the timer keeps firing.
void AirChange::Timer3Timer() {
    try {
        SendAirChannelChange(repeatBox_);
    } catch (const Exception& e) {
        repeatBox_.Show(e.Message());
    }
}

void AirChange::Timer4Timer() {
    timer4_.stop();
    if (AirChangeStage == 1) {
        link_.SendCommand(CMD_READ_CHANNEL, {0x00});
        AirChangeStage = 2;
        timer4_.setInterval(StopBurstMs);
        timer4_.start();
    } else {
        std::fill(link_.FrameBuf.begin(), link_.FrameBuf.begin() + 7, uint8_t(0x55));
        link_.SendFrame(link_.FrameBuf.data(), 7);
        host_.SetButton1Enabled(true);
    }
}

bool AirChange::FormCloseQuery() {
    if (!Running()) return true;
    link_.MessageBox().Show(QStringLiteral("请停止空中改信道!!!"));
    return false;
}
