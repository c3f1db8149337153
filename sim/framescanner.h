#pragma once

#include <QByteArray>
#include <QList>

// Cuts the radio's input into frames and unframed runs. A frame may start at any offset; bytes
// that cannot start a frame, and a candidate whose sum is wrong, become part of an unframed run
// and the search goes on at the next byte. A candidate still missing bytes waits for them,
// unless a complete valid frame behind it shows that it was noise. Unframed bytes are collected
// until a frame follows or the input goes quiet (Flush), so one burst of noise is one run.
class FrameScanner {
  public:
    struct Item {
        bool frame = false;  // a whole frame with a correct sum, else an unframed run
        QByteArray bytes;
        double firstMs = 0;  // when its first byte arrived
    };

    // New bytes, all arrived at nowMs. Returns the frames and runs they complete, in order.
    QList<Item> Feed(const QByteArray& bytes, double nowMs);
    // The input went quiet: a waiting candidate is given up, and everything left is returned.
    QList<Item> Flush();
    // Bytes held back (a waiting candidate or an unframed run not yet returned).
    bool HasPending() const { return !buf_.isEmpty() || !garbage_.isEmpty(); }

  private:
    QList<Item> Scan();
    int FindHeader() const;
    int FindLaterFrame() const;
    void MoveToGarbage(int count);
    void TakeGarbage(QList<Item>& items);

    QByteArray buf_;
    QList<double> times_;  // arrival time of each byte of buf_
    QByteArray garbage_;
    double garbageMs_ = 0;
};
