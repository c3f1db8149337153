#pragma once

// A pseudo-terminal for tests: the test holds the master side, the device under test opens
// the slave path as its serial port.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QString>

class PtyPair {
public:
    PtyPair() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0) return;
        if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
            CloseMaster();
            return;
        }
        char name[128] = {};
        if (ptsname_r(master_, name, sizeof name) != 0) {
            CloseMaster();
            return;
        }
        slavePath_ = QString::fromLocal8Bit(name);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool IsOpen() const { return master_ >= 0; }
    int Master() const { return master_; }
    const QString& SlavePath() const { return slavePath_; }

    // Closing the master hangs up the slave, as an unplugged adapter does.
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    bool Write(const QByteArray& bytes) const {
        return ::write(master_, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // Whatever the slave side has sent so far.
    QByteArray ReadAvailable() const {
        QByteArray all;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n <= 0) break;
            all.append(chunk, qsizetype(n));
        }
        return all;
    }

private:
    int master_ = -1;
    QString slavePath_;
};
