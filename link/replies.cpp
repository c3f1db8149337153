#include "link/replies.h"

#include <algorithm>
#include <array>

#include "link/codes.h"
#include "link/frame.h"

void ReplyDispatcher::OnPackage(int notifyType) {
    // Each event owns its buffer: a message box opened by an effect runs a nested event loop
    // in which further package events are handled before this scan resumes.
    std::array<uint8_t, ReceiveBufferSize> buffer;
    const int n = device_.ReadPackage(buffer.data(), ReceiveBufferSize);
    HandlePackage(buffer.data(), n, notifyType);
}

void ReplyDispatcher::HandlePackage(const uint8_t* buffer, int n, int notifyType) {
    if (notifyType & EV_LINE_ERROR) discarding_ = true;
    if (ReceivedTap && (n > 0 || (notifyType & EV_LINE_ERROR)))
        ReceivedTap(buffer, std::max(n, 0), notifyType, discarding_);
    quietTimer_.stop();
    quietTimer_.setInterval(QuietMs);
    quietTimer_.start();
    if (n <= 0 || discarding_) return;
    for (int i = 0; i < n; ++i) HandleReplyAt(buffer, i, n);
}

void ReplyDispatcher::HandleReplyAt(const uint8_t* buffer, int i, int n) {
    if (rssiLogging_) effects_.AddRssiLine(QStringLiteral("RSSI:%1").arg(buffer[i]));
    if (i + 4 > n) return;
    if (!IsValidFrameAt(buffer + i, n - i)) return;
    Dispatch(buffer + i, n - i);
}

void ReplyDispatcher::Dispatch(const uint8_t* frame, int avail) {
    switch (frame[3]) {
        case RPL_OK:
            effects_.OkReply();
            break;
        case RPL_AIR_RATE:
            effects_.AirRateReply(frame[4]);
            break;
        case RPL_CHANNEL:
            effects_.ChannelReply(frame[4]);
            break;
        case RPL_DETECT:
            effects_.DetectReply();
            break;
        case RPL_POWER:
            effects_.PowerReply(frame[4]);
            break;
        case RPL_FREQ_WRITTEN:
            effects_.FreqWrittenReply();
            break;
        case RPL_FREQ:
            // The channel and both frequencies sit at offsets 4..12 whatever L says; a reply
            // whose 13 bytes are not all received is ignored rather than read past the data.
            if (avail >= 13) effects_.FreqReply(frame[4], frame + 5);
            break;
        default:
            break;
    }
}

void ReplyDispatcher::OnQuietTimeout() {
    discarding_ = false;
    quietTimer_.stop();
}
