// A second program for the reliability tests, started as a child process:
//   reliability_helper hold <device> <exclusive|lock|both>
//       opens the device as a terminal program does (exclusive use, a lock, or both), prints
//       "held" and keeps it until its standard input is closed;
//   reliability_helper lockfile <lock file> <ms>
//       takes the lock file as QSerialPort does for a device, prints "held", and removes it after
//       <ms> milliseconds, or when its standard input is closed if <ms> is 0;
//   reliability_helper save-loop <file> <tableA> <tableB>
//       fills the 64 channel edits from the two table files (one text a line, transmit then
//       receive for channels 1 to 32) and saves them to <file> in turn, A, B, A, ... until it is
//       killed; prints "saving" before the first save and "saved" after each.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QLockFile>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/channeledits.h"
#include "freq/freqconfig.h"

namespace {

int Hold(const char* path, const char* how) {
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        std::perror("open");
        return 2;
    }
    const bool exclusive = std::strcmp(how, "lock") != 0;
    const bool lock = std::strcmp(how, "exclusive") != 0;
    if (exclusive && ioctl(fd, TIOCEXCL) != 0) {
        std::perror("TIOCEXCL");
        return 2;
    }
    if (lock && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        std::perror("flock");
        return 2;
    }
    std::puts("held");
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    ::close(fd);
    return 0;
}

int HoldLockFile(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLockFile lock(QString::fromLocal8Bit(argv[2]));
    if (!lock.tryLock()) {
        std::fprintf(stderr, "lock file refused (%d)\n", int(lock.error()));
        return 2;
    }
    std::puts("held");
    std::fflush(stdout);
    const int ms = std::atoi(argv[3]);
    if (ms > 0) {
        QThread::msleep(ms);
    } else {
        char byte;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
    }
    return 0;
}

// The two group boxes of the frequency tab with their 64 edits, named as the window names them.
struct Groups {
    Groups() {
        for (int g = 0; g < 2; ++g) {
            box[g] = new QGroupBox(&window);
            const int first = g == 0 ? 1 : 17;
            for (const char* prefix : {"TxEdit", "RxEdit"})
                for (int n = first; n < first + 16; ++n)
                    (new QLineEdit(box[g]))->setObjectName(prefix + QString::number(n));
        }
    }
    void Fill(const QStringList& texts) {
        for (int n = 1; n <= 32; ++n) {
            window.findChild<QLineEdit*>("TxEdit" + QString::number(n))
                ->setText(texts.value(2 * n - 2));
            window.findChild<QLineEdit*>("RxEdit" + QString::number(n))
                ->setText(texts.value(2 * n - 1));
        }
    }
    QWidget window;
    QGroupBox* box[2] = {};
};

QStringList ReadTable(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

int SaveLoop(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString target = QString::fromLocal8Bit(argv[2]);
    const QStringList tables[2] = {ReadTable(argv[3]), ReadTable(argv[4])};
    if (tables[0].size() < 64 || tables[1].size() < 64) {
        std::fputs("tables need 64 lines\n", stderr);
        return 2;
    }
    Groups groups;
    const ChannelEdits edits(groups.box[0], groups.box[1]);
    std::puts("saving");
    std::fflush(stdout);
    for (unsigned round = 0;; ++round) {
        groups.Fill(tables[round % 2]);
        SaveFrequencyConfig(target, edits);
        std::puts("saved");
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "hold") == 0) return Hold(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "lockfile") == 0) return HoldLockFile(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "save-loop") == 0) return SaveLoop(argc, argv);
    std::fputs(
        "usage: reliability_helper hold <device> <exclusive|lock|both>\n"
        "       reliability_helper lockfile <lock file> <ms>\n"
        "       reliability_helper save-loop <file> <tableA> <tableB>\n",
        stderr);
    return 2;
}
