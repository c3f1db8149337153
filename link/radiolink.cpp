/*
 * Builds command frames in the shared FrameBuf and passes them to the device. Both SendCommand
 * forms go through BuildCommand and then SendFrame, which either reports a closed port in a box or
 * writes and then tells the observers.
 */
#include "link/radiolink.h"

QString ILinkHost::ByteRangeText(const QString& typed) const {
    return QStringLiteral("'%1' is outside 0..255").arg(typed);
}

void RadioLink::SendFrame(const uint8_t* buffer, int count, SentBy by) {
    SendFrame(buffer, count, box_, by);
}

void RadioLink::SendFrame(const uint8_t* buffer, int count, IMessageBox& box, SentBy by) {
    if (!device_.Active()) {
        box.Show(host_.PortNotOpenText());
        return;
    }
    host_.SetMessageLine(QStringLiteral(" "));
    const int written = device_.WritePackage(buffer, count);  // a refused write is lost
    // Observers also hear of a refused write, with written false. They get the caller's pointer,
    // not a copy, and the next command built overwrites FrameBuf.
    sent_.Notify({buffer, count, written > 0, by});
}

int RadioLink::BuildCommand(uint8_t code, int paramCount,
                            const std::function<void(uint8_t*)>& fillParams) {
    // The sum covers the parameters, so it comes last. FrameBuf has 50 bytes, 6 of them taken by
    // head and sum, so paramCount may be at most 44.
    WriteFrameHead(FrameBuf.data(), uint8_t(paramCount + 2), code);
    fillParams(FrameBuf.data() + 4);
    return WriteFrameSum(FrameBuf.data());
}

void RadioLink::SendCommand(uint8_t code, int paramCount,
                            const std::function<void(uint8_t*)>& fillParams, SentBy by) {
    const int size = BuildCommand(code, paramCount, fillParams);
    SendFrame(FrameBuf.data(), size, by);
}

void RadioLink::SendCommand(uint8_t code, std::initializer_list<uint8_t> params, SentBy by) {
    SendCommand(
        code, int(params.size()),
        [&](uint8_t* out) { std::copy(params.begin(), params.end(), out); }, by);
}
