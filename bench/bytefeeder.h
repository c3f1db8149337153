#pragma once

// A radio that only sends: a pseudo-terminal published as a port, written from a thread of its
// own on an absolute clock, so bytes arrive at the line's rate one at a time or in chunks, as
// no event loop's millisecond timer could pace them. What the window sends it is read and
// dropped.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

class ByteFeeder {
  public:
    ByteFeeder() = default;
    ~ByteFeeder();
    ByteFeeder(const ByteFeeder&) = delete;
    ByteFeeder& operator=(const ByteFeeder&) = delete;

    bool Start(const QString& portName);  // false with Error()
    QString Error() const { return error_; }
    QString Name() const { return name_; }
    QString Terminal() const { return target_; }  // the /dev/pts node behind Name()

    // From now on: chunk bytes every periodUs microseconds, until Pause().
    void Feed(int chunk, double periodUs);
    void Pause();
    // One write of these bytes, now.
    void WriteNow(const QByteArray& bytes);
    qint64 BytesWritten() const { return written_; }

  private:
    void Loop();
    void Write(const char* data, size_t n);

    int master_ = -1, slaveHeld_ = -1;
    QString name_, target_, error_;
    std::thread thread_;
    std::mutex lock_;
    std::atomic<bool> quit_{false};
    std::atomic<int> chunk_{0};
    std::atomic<double> periodUs_{0};
    std::atomic<qint64> written_{0};
    std::atomic<unsigned> generation_{0};
    unsigned seed_ = 1;
};
