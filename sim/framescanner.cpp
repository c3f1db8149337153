#include "sim/framescanner.h"

#include "sim/simframe.h"

namespace {

constexpr int MIN_LENGTH = 2;  // L of a frame with a code and no parameters

const uint8_t* Bytes(const QByteArray& a, int offset = 0) {
    return reinterpret_cast<const uint8_t*>(a.constData()) + offset;
}

}  // namespace

QList<FrameScanner::Item> FrameScanner::Feed(const QByteArray& bytes, double nowMs) {
    buf_.append(bytes);
    for (int i = 0; i < bytes.size(); ++i) times_.append(nowMs);
    return Scan();
}

QList<FrameScanner::Item> FrameScanner::Flush() {
    QList<Item> items;
    while (!buf_.isEmpty()) {
        MoveToGarbage(1);  // the waiting candidate's header was noise
        items += Scan();
    }
    TakeGarbage(items);
    return items;
}

// Offset of the first 55 AA, or of a last byte 55 that may begin one; -1 when there is none.
int FrameScanner::FindHeader() const {
    for (int i = 0; i < buf_.size(); ++i) {
        if (uint8_t(buf_[i]) != SimFrame::HEAD_1) continue;
        if (i + 1 == buf_.size() || uint8_t(buf_[i + 1]) == SimFrame::HEAD_2) return i;
    }
    return -1;
}

// Offset of a complete valid frame behind the candidate at 0, or -1.
int FrameScanner::FindLaterFrame() const {
    for (int i = 1; i + 4 <= buf_.size(); ++i) {
        if (uint8_t(buf_[i + 2]) >= MIN_LENGTH &&
            SimFrame::IsValidAt(Bytes(buf_, i), buf_.size() - i))
            return i;
    }
    return -1;
}

QList<FrameScanner::Item> FrameScanner::Scan() {
    QList<Item> items;
    while (!buf_.isEmpty()) {
        const int header = FindHeader();
        if (header != 0) {
            MoveToGarbage(header < 0 ? int(buf_.size()) : header);
            continue;
        }
        if (buf_.size() < 3) break;  // the length byte is still to come
        const int length = uint8_t(buf_[2]);
        if (length < MIN_LENGTH) {
            MoveToGarbage(1);
            continue;
        }
        if (buf_.size() < length + 4) {
            const int later = FindLaterFrame();
            if (later < 0) break;  // wait for the rest
            MoveToGarbage(later);
            continue;
        }
        if (!SimFrame::IsValidAt(Bytes(buf_), int(buf_.size()))) {
            MoveToGarbage(1);
            continue;
        }
        TakeGarbage(items);
        items.append({true, buf_.left(length + 4), times_.first()});
        buf_.remove(0, length + 4);
        times_.remove(0, length + 4);
    }
    return items;
}

void FrameScanner::MoveToGarbage(int count) {
    if (count <= 0) return;
    if (garbage_.isEmpty()) garbageMs_ = times_.first();
    garbage_.append(buf_.left(count));
    buf_.remove(0, count);
    times_.remove(0, count);
}

void FrameScanner::TakeGarbage(QList<Item>& items) {
    if (garbage_.isEmpty()) return;
    items.append({false, garbage_, garbageMs_});
    garbage_.clear();
}
