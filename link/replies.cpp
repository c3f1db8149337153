#include "link/replies.h"

#include <algorithm>
#include <array>

#include "link/frame.h"
#include "link/protocol.h"

void ReplyDispatcher::OnPackage(int notifyType) {
    // Each event owns its buffer: a message box opened by an observer runs a nested event loop
    // in which further package events are handled before this scan resumes.
    std::array<uint8_t, ReceiveBufferSize> buffer;
    const int n = device_.ReadPackage(buffer.data(), ReceiveBufferSize);
    HandlePackage(buffer.data(), n, notifyType);
}

void ReplyDispatcher::HandlePackage(const uint8_t* buffer, int n, int notifyType) {
    if (notifyType & EV_LINE_ERROR) discarding_ = true;
    if (n > 0 || (notifyType & EV_LINE_ERROR))
        received_.Notify({buffer, std::max(n, 0), notifyType, discarding_});
    quietTimer_.stop();
    quietTimer_.setInterval(QuietMs);
    quietTimer_.start();
    if (n <= 0 || discarding_) return;
    for (int i = 0; i < n; ++i) HandleReplyAt(buffer, i, n);
}

void ReplyDispatcher::HandleReplyAt(const uint8_t* buffer, int i, int n) {
    if (rssiLogging_ && !rssiLines_.Empty())
        rssiLines_.Notify(QStringLiteral("RSSI:%1").arg(buffer[i]));
    if (i + 4 > n) return;
    if (!IsValidFrameAt(buffer + i, n - i)) return;
    Dispatch(buffer + i, n - i);
}

// The parameters sit from offset 4 on whatever L says; a reply whose parameters are not all
// received (a frequency reply cut short by the package's end) is ignored rather than read past
// the data. Codes that are not replies are ignored.
void ReplyDispatcher::Dispatch(const uint8_t* frame, int avail) {
    const protocol::Reply* known = protocol::FindReply(frame[3]);
    if (!known || avail < 4 + known->paramCount) return;
    replies_.Notify(
        {frame[3], QByteArray(reinterpret_cast<const char*>(frame + 4), known->paramCount)});
}

void ReplyDispatcher::OnQuietTimeout() {
    discarding_ = false;
    quietTimer_.stop();
}
