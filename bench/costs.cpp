// Costs that must stay flat as the work grows: a large configuration file, a long port list.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdio>

#include "app/frequencywiring.h"
#include "bench/benchrig.h"
#include "bench/measures.h"
#include "freq/freqconfig.h"

namespace {

// A lower bound: LargeConfig stops at the first whole record that reaches it, so the file can be
// slightly longer.
constexpr qint64 kConfigBytes = 1000 * 1000;
constexpr int kExtraPorts = 999;

void Progress(const QString& text) {
    std::fprintf(stderr, "  %s\n", qPrintable(text));
    std::fflush(stderr);
}

// The frequency table with a hand-written notes section that fills the file to 1 MB.
QByteArray LargeConfig() {
    QString text = QStringLiteral("[公司]\r\n名称=Zantrovel\r\n[TX]\r\n");
    // Channel 32 gets 420 + 32, so TX32 is 452.12500, the value MeasureConfigFile looks for after
    // the load.
    for (int ch = 1; ch <= 32; ++ch) text += QString("TX%1=%2.12500\r\n").arg(ch).arg(420 + ch);
    text += "[RX]\r\n";
    for (int ch = 1; ch <= 32; ++ch) text += QString("RX%1=%2.50000\r\n").arg(ch).arg(430 + ch);
    text += QStringLiteral("[备注]\r\n");
    QStringEncoder gbk("GBK");
    QByteArray bytes = gbk.encode(text);
    for (int i = 0; bytes.size() < kConfigBytes; ++i)
        bytes += gbk.encode(QString("记录%1=信道 %2 在现场测试良好\r\n").arg(i).arg(i % 32 + 1));
    return bytes;
}

// Returns one time per run, in order, with no warm-up run left out, so a slow first run shows in
// the worst value.
template <typename F>
QList<double> Times(int n, F&& f) {
    QList<double> ms;
    for (int i = 0; i < n; ++i) {
        const auto start = BenchClock::now();
        f();
        ms << MsBetween(start, BenchClock::now());
    }
    return ms;
}

// The target is ten times the floor, so a floor of 0.5 ms allows 5 ms. MeasureConfigFile replaces
// it for the save after this call.
void Fill(Row& row, const QList<double>& ms, double floor) {
    row.samples = int(ms.size());
    row.median = Median(ms);
    row.worst = Worst(ms);
    row.floor = floor;
    row.target = 10 * floor;
    row.targetText = "<= 10 x floor";
}

// The time covers showing the popup and handling the events pending then. Hiding it is not timed
// but is done here, so the next open starts from a closed list.
double OpenMs(EditCombo* box) {
    const auto start = BenchClock::now();
    box->showPopup();
    QCoreApplication::processEvents();
    const double ms = MsBetween(start, BenchClock::now());
    box->hidePopup();
    QCoreApplication::processEvents();
    return ms;
}

QList<Row> DropDownWith(BenchRig& rig, const QString& setting, int opens) {
    Row time = Row::Of("port drop-down opened", setting, "ms");
    Row count = Row::Of("enumerations a drop-down open", setting, "count");
    time.target = 20;
    time.targetText = "<= 20";
    count.target = 0;
    count.targetText = "0 (nothing changed)";
    EditCombo* box = rig.Form().ComboBox1;
    // The file system reports the new links a little later: let its notices arrive, then one
    // open takes whatever changed since the last one.
    const auto settle = BenchClock::now();
    while (MsBetween(settle, BenchClock::now()) < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // This open is not counted: it absorbs the enumeration that the settled changes call for, so
    // before is read with the list up to date.
    OpenMs(box);
    const int before = rig.Ports().Enumerations;
    QList<double> ms;
    for (int i = 0; i < opens; ++i) ms << OpenMs(box);
    time.samples = count.samples = int(ms.size());
    time.median = Median(ms);
    time.worst = Worst(ms);
    // An average per open: 3 enumerations over 30 opens give 0.1, which already misses the target
    // of 0.
    count.median = count.worst = double(rig.Ports().Enumerations - before) / opens;
    time.note =
        QString("%1 items in the list; showPopup() to the events handled").arg(box->count());
    count.note = "through the window's port-list seam, the list unchanged between opens";
    return {time, count};
}

}  // namespace

QList<Row> MeasureConfigFile(BenchRig& rig, const BenchOptions& o) {
    Row load = Row::Of("configuration file of 1 MB", "load", "ms");
    Row save = Row::Of("configuration file of 1 MB", "save", "ms");
    QTemporaryDir dir;
    const QString path = dir.filePath("large.ini"), target = dir.filePath("saved.ini");
    const QByteArray bytes = LargeConfig();
    QFile file(path);
    // Both rows carry the same error, since load and save each start from this file.
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        load.error = save.error = "cannot write " + path;
        return {load, save};
    }
    file.close();
    const int n = o.quick ? 5 : 11;
    Progress(
        QString("configuration file of %1 bytes: load and save, %2 each").arg(bytes.size()).arg(n));
    // The median of these plain reads is the load's floor.
    const QList<double> reads = Times(n, [&] {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) f.readAll();
    });
    ChannelEdits& edits = rig.Form().Frequencies().Edits();
    // The load fills the window's own edits, and the saves below write those same edits, so it
    // must come first.
    Fill(load, Times(n, [&] { LoadFrequencyConfig(path, edits); }), Median(reads));
    if (rig.Form().TxEdits[32]->text() != "452.12500") load.error = "the file did not load";
    QList<double> saves;
    for (int i = 0; i < n; ++i) {
        // QFile::copy does not overwrite, so the previous target has to go first. Neither step is
        // inside the timed call, which covers one save.
        QFile::remove(target);
        QFile::copy(path, target);  // a save into the existing file, its notes kept
        saves << Times(1, [&] { SaveFrequencyConfig(target, edits); }).first();
    }
    if (QFileInfo(target).size() < kConfigBytes) save.error = "the save lost the file's notes";
    // The floor of a save: what any safe save of these bytes costs, QSaveFile writing them,
    // syncing the disk and renaming. The sync stays, so the save is judged against it.
    const QList<double> plainSaves = Times(n, [&] {
        QSaveFile f(target);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(bytes);
        f.commit();
    });
    Fill(save, saves, Median(plainSaves));
    // Fill has just set ten times the floor; this tightens it, so a floor of 8 ms allows 12 ms.
    save.target = 1.5 * save.floor;
    save.targetText = "<= 1.5 x QSaveFile";
    load.note = QString("floor: reading the file's %1 bytes (QFile::readAll)").arg(bytes.size());
    save.note = QString(
                    "floor: QSaveFile writing the same %1 bytes (write, sync, rename); "
                    "reading them: %2 ms")
                    .arg(bytes.size())
                    .arg(Median(reads), 0, 'f', 3);
    return {load, save};
}

// Measures with the rig's one port, adds links, measures again, then removes the links. The links
// have to be gone before the last open, which lets the window take up the change.
QList<Row> MeasureDropDown(BenchRig& rig, const BenchOptions& o) {
    const int opens = o.quick ? 10 : 30;
    Progress(QString("port drop-down with 1 and %1 ports, %2 opens each")
                 .arg(kExtraPorts + 1)
                 .arg(opens));
    rig.ClosePort();
    rig.Form().PageControl1->setCurrentIndex(0);
    QList<Row> rows = DropDownWith(rig, "1 simulated port", opens);
    // Further simulated radios: live links to the radio's terminal.
    const QDir ports(TCommSerialPortInfo::SimulatedPortDir());
    const QString target = rig.RadioSlavePath();
    QStringList made;
    for (int i = 0; i < kExtraPorts; ++i) {
        // The process id keeps the names of two runs at once apart.
        const QString name =
            QString("ttyBENCH%1x%2").arg(QCoreApplication::applicationPid()).arg(i);
        // A link that cannot be made is left out of made, so it is neither counted in the
        // setting's text nor removed later.
        if (QFile::link(target, ports.filePath(name))) made << name;
    }
    rows += DropDownWith(rig, QString("%1 simulated ports").arg(made.size() + 1), opens);
    for (const QString& name : made) QFile::remove(ports.filePath(name));
    OpenMs(rig.Form().ComboBox1);  // the list as it was
    // Rows in figure order: both times, then both counts.
    return {rows[0], rows[2], rows[1], rows[3]};
}
