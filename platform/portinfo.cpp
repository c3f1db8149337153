#include "portinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The run of digits starting at i, as a number; i ends past it. Leading zeros are skipped,
// so the comparison works on runs of any length.
QStringView DigitRun(const QString& s, qsizetype& i) {
    const qsizetype start = i;
    while (i < s.size() && IsAsciiDigit(s.at(i))) ++i;
    qsizetype first = start;
    while (first < i - 1 && s.at(first) == u'0') ++first;
    return QStringView(s).mid(first, i - first);
}

// -1, 0 or 1 for two digit runs without leading zeros.
int CompareNumbers(QStringView a, QStringView b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

TCommSerialPortInfo::TCommSerialPortInfo() {
    QStringList system;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        system << info.portName();
    }
    names_ = Build(system, SimulatedPortNames());
}

QString TCommSerialPortInfo::PortNo(const QString& name) {
    return name.trimmed();
}

bool TCommSerialPortInfo::NaturalLess(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsAsciiDigit(a.at(i)) && IsAsciiDigit(b.at(j))) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            const int c = CompareNumbers(DigitRun(a, i), DigitRun(b, j));
            if (c != 0) return c < 0;
            // Equal numbers: the shorter spelling ("2" before "02") keeps the order total.
            if (i - startA != j - startB) return i - startA < j - startB;
            continue;
        }
        if (a.at(i) != b.at(j)) return a.at(i) < b.at(j);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

QStringList TCommSerialPortInfo::Build(const QStringList& systemNames,
                                       const QStringList& simulatedNames) {
    QStringList names;
    for (const QString& name : systemNames + simulatedNames) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty()) names << trimmed;
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.isEmpty()) return FallbackNames();
    return names;
}

QStringList TCommSerialPortInfo::FallbackNames() {
#ifdef Q_OS_WIN
    return {"COM1", "COM2", "COM3", "COM4"};
#else
    return {"ttyS0", "ttyS1", "ttyS2", "ttyS3"};
#endif
}

QString TCommSerialPortInfo::SimulatedPortDir() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return runtime + "/radiosetup/ports";
#ifdef Q_OS_WIN
    return QDir::tempPath() + "/radiosetup/ports";
#else
    return QString("/tmp/radiosetup-%1/ports").arg(getuid());
#endif
}

QStringList TCommSerialPortInfo::SimulatedPortNames() {
    QStringList names;
    const QDir dir(SimulatedPortDir());
    const QFileInfoList entries =
        dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // exists() follows the link: a stale link of a killed simulator is left out.
        if (entry.isSymLink() && entry.exists()) names << entry.fileName();
    }
    return names;
}

SystemPortLister::~SystemPortLister() {
    if (pending_.valid()) pending_.wait();
}

QStringList SystemPortLister::PortNames() {
    if (pending_.valid()) return pending_.get();
    return TCommSerialPortInfo().Names();
}

void SystemPortLister::Prefetch() {
    if (!pending_.valid())
        pending_ = std::async(std::launch::async, [] { return TCommSerialPortInfo().Names(); });
}
