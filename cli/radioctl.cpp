#include "cli/radioctl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPortInfo>
#include <cstdio>
#include <functional>

#include "cli/operatorline.h"
#include "cli/radiosettings.h"
#include "cli/record.h"
#include "cli/session.h"
#include "cli/texts.h"
#include "freq/freqcodec.h"
#include "freq/frequencyplan.h"
#include "link/codes.h"
#include "link/commands.h"
#include "platform/errors.h"
#include "platform/portinfo.h"
#include "platform/profilefile.h"
#include "platform/qzcommdevice.h"
#include "serial/detectscan.h"
#include "serial/portcontrol.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr int kDetectStepMs = DetectScan::StepMs;        // the window's scan step
constexpr int kCombinations = DetectScan::Combinations;  // six bit rates, three parities
constexpr int kChannels = FrequencyPlan::Channels;

// A command that cannot go on: its exit status, the reason in fixed words (no-answer,
// mismatch, port-lost, interrupted, echo, bad-frequency, ...) and the message.
struct Failure {
    int status;
    Said message;
    QString code;
};

[[noreturn]] void Fail(int status, const QString& code, const Said& message) {
    throw Failure{status, message, code};
}

// A message written in English (usage, files): shown in the message language where Tr knows it.
[[noreturn]] void Fail(int status, const QString& message) {
    const QString code = status == ExitUsage         ? QStringLiteral("usage")
                         : status == ExitPort        ? QStringLiteral("port-open")
                         : status == ExitInterrupted ? QStringLiteral("interrupted")
                                                     : QStringLiteral("failed");
    Fail(status, code, Phrase(message));
}

// Why the standard output could not be written; empty while it can.
QString& OutputError() {
    static QString error;
    return error;
}

// A standard output that cannot be written (a full disk, a closed pipe) stops the command as
// Ctrl+C does: the radio step ends and the port is closed; RunRadioctl then says why.
void Print(FILE* stream, const QString& text) {
    const bool written = std::fputs(text.toUtf8().constData(), stream) >= 0;
    if (std::fflush(stream) == 0 && written) return;
    if (stream != stdout || !OutputError().isEmpty()) return;
    OutputError() = qt_error_string(errno);
    StopRequest::Instance().Request();
}

bool StderrIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

// Progress goes to the standard error, and only when that is a terminal.
class Progress {
  public:
    Progress() : on_(StderrIsTerminal()) {}
    ~Progress() { Done(); }
    void Show(const QString& text) {
        if (!on_) return;
        Print(stderr, QStringLiteral("\r\033[K") + text);
        shown_ = true;
    }
    void Done() {
        if (shown_) Print(stderr, QStringLiteral("\r\033[K"));
        shown_ = false;
    }

  private:
    bool on_;
    bool shown_ = false;
};

// ---- options -----------------------------------------------------------------------------

struct Options {
    QCommandLineParser parser;
    // Built once the language is chosen: the descriptions are in it.
    QCommandLineOption help{{"h", "help"}, Text(Msg::OptHelp)};
    QCommandLineOption json{"json", Text(Msg::OptJson)};
    QCommandLineOption port{{"p", "port"}, Text(Msg::OptPort), "port"};
    QCommandLineOption baud{{"b", "baud"}, Text(Msg::OptBaud), "rate", "9600"};
    QCommandLineOption parity{"parity", Text(Msg::OptParity), "parity", "none"};
    QCommandLineOption timeout{{"t", "timeout"}, Text(Msg::OptTimeout), "ms"};
    QCommandLineOption output{{"o", "output"}, Text(Msg::OptOutput), "file"};
    QCommandLineOption verify{"verify", Text(Msg::OptVerify)};
    QCommandLineOption detect{"detect", Text(Msg::OptDetect)};
    QCommandLineOption record{"record", Text(Msg::OptRecord), "file.csv"};
    QCommandLineOption repeat{"repeat", Text(Msg::OptRepeat)};
    QCommandLineOption ask{"ask", Text(Msg::OptAsk)};

    QString command;
    LineSettings line;
    int timeoutMs = 0;
};

struct CommandInfo {
    const char* name;
    Msg summary;
    const char* arguments;  // usage of the positional arguments
    bool radio;             // talks to a radio: needs -p
    std::function<void(Options&)> addOptions;
};

const QList<CommandInfo>& Commands();

const CommandInfo* FindCommand(const QString& name) {
    for (const CommandInfo& c : Commands())
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

QString MainHelp() {
    QString text = QStringLiteral("Usage: radioctl <command> [options] [arguments]\n") +
                   Text(Msg::HelpIntro) + QStringLiteral("\n\n") + Text(Msg::HelpCommands) + u'\n';
    for (const CommandInfo& c : Commands())
        text += QStringLiteral("  %1%2\n").arg(QLatin1String(c.name), -13).arg(Text(c.summary));
    text += u'\n' + Text(Msg::HelpOptions) + QStringLiteral("\n  -h, --help     ") +
            Text(Msg::OptHelp) + QStringLiteral(" (radioctl <command> --help)\n  -v, --version  ") +
            Text(Msg::HelpVersion) + QStringLiteral("\n\n") + Text(Msg::HelpExit) + u'\n';
    return text;
}

[[noreturn]] void UsageError(const QString& command, const QString& what) {
    Said hint = Say(Msg::Usage).arg(command);
    for (QString* text : {&hint.shown, &hint.english})
        if (command.isEmpty())
            text->replace(QStringLiteral("radioctl  --help"), QStringLiteral("radioctl --help"));
    Fail(ExitUsage, QStringLiteral("usage"), Phrase(what).Then(hint));
}

// Parses the command's own command line; false when its help was printed.
bool ParseCommand(const CommandInfo& info, const QStringList& arguments, Options& o) {
    QCommandLineParser& p = o.parser;
    o.command = QLatin1String(info.name);
    p.setApplicationDescription(Text(info.summary));
    p.addOption(o.help);
    if (info.radio) p.addOptions({o.port, o.baud, o.parity, o.timeout});
    p.addOption(o.json);
    info.addOptions(o);
    QStringList args = arguments;
    args[0] = QStringLiteral("radioctl");
    args.removeAt(1);
    if (!p.parse(args)) UsageError(o.command, p.errorText());
    if (p.isSet(o.help)) {
        // Qt's usage line names the program by its path and knows no commands: ours instead.
        QString help = p.helpText();
        const QString usage =
            QStringLiteral("Usage: radioctl %1 [options]%2")
                .arg(o.command)
                .arg(info.arguments[0] ? u' ' + QLatin1String(info.arguments) : QString());
        help.replace(0, help.indexOf(u'\n'), usage);
        Print(stdout, help);
        return false;
    }
    if (!info.arguments[0] && !p.positionalArguments().isEmpty())
        UsageError(o.command,
                   QStringLiteral("unexpected argument: %1").arg(p.positionalArguments().first()));
    if (info.radio) {
        if (!p.isSet(o.port) || p.value(o.port).trimmed().isEmpty())
            UsageError(o.command, QStringLiteral("-p/--port is required"));
        if (!ParseLine(p.value(o.baud), p.value(o.parity), &o.line))
            UsageError(o.command, QStringLiteral("bad -b/--baud or --parity: %1 %2")
                                      .arg(p.value(o.baud), p.value(o.parity)));
        if (p.isSet(o.timeout)) {
            bool ok = false;
            o.timeoutMs = p.value(o.timeout).toInt(&ok);
            if (!ok || o.timeoutMs <= 0 || o.timeoutMs > 600000)
                UsageError(o.command,
                           QStringLiteral("bad -t/--timeout: %1").arg(p.value(o.timeout)));
        }
    }
    return true;
}

// ---- output ------------------------------------------------------------------------------

// One result: printed as key=value lines, or as one JSON object.
class Result {
  public:
    explicit Result(bool json) : json_(json) {}
    void Add(const QString& key, const QJsonValue& value, const QString& text) {
        object_.insert(key, value);
        lines_ << key + u'=' + text;
    }
    void Print() const {
        if (json_)
            ::Print(
                stdout,
                QString::fromUtf8(QJsonDocument(object_).toJson(QJsonDocument::Compact)) + u'\n');
        else if (!lines_.isEmpty())
            ::Print(stdout, lines_.join(u'\n') + u'\n');
    }

  private:
    bool json_;
    QJsonObject object_;
    QStringList lines_;
};

// ---- talking to the radio ----------------------------------------------------------------

CommandRequest Command(uint8_t code, QByteArray params, QList<uint8_t> answers,
                       std::optional<uint8_t> firstParam = std::nullopt) {
    return {code, std::move(params), std::move(answers), firstParam, 0};
}

CommandRequest DetectRequest(int timeoutMs = 0) {
    return {CMD_DETECT, QByteArray(2, '\0'), {RPL_DETECT}, std::nullopt, timeoutMs};
}

// The time a radio was found, with its offset from UTC, as records and results carry it.
QString TimeNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
}

class Radio {
  public:
    explicit Radio(const Options& o) : o_(o), session_(o.timeoutMs) {}

    RadioSession& Session() { return session_; }
    QString PortName() const { return o_.parser.value(o_.port).trimmed(); }
    // When the radio last answered a detect command that found it.
    QString FoundAt() const { return foundAt_; }
    void ForgetFound() { foundAt_.clear(); }
    // The radio's line settings as far as known: where it was opened, then where its serial
    // change sent it (once the radio has confirmed the change).
    std::optional<LineSettings> RadioLine() const { return radioLine_; }
    void Moved(const LineSettings& line) { radioLine_ = line; }

    void Open(const LineSettings& line) {
        try {
            session_.Open(PortName(), line);
        } catch (const Exception& e) {
            Fail(ExitPort, QStringLiteral("port-open"),
                 Say(Msg::PortOpenFailed).arg(PortName(), e.Message()));
        }
        radioLine_ = line;
    }

    // Opens line and, the first time, finds out with the detect command whether the line
    // echoes; fails when nothing but the frame's own copy comes back.
    void OpenChecked(const LineSettings& line) {
        Open(line);
        if (session_.LineEchoes() != RadioSession::Echo::Unknown) return;
        const CommandRequest detect = DetectRequest();
        const auto result = session_.Ask(detect, nullptr);
        if (result == RadioSession::Result::NoAnswer && session_.CopySeen())
            Fail(ExitFailed, QStringLiteral("echo"),
                 Say(Msg::LineEchoes).arg(o_.command, PortName()));
        Require("detect", detect, result);
        foundAt_ = TimeNow();
    }

    // Sends the command (once more when it gets no answer) and returns its answer, or fails
    // naming the command and what it asked.
    RadioReply Ask(const QString& what, const CommandRequest& command) {
        RadioReply reply;
        Require(what, command, session_.Ask(command, &reply));
        return reply;
    }

    // The detection scan: the detect command at the start combination, then one step every
    // 800 ms through the 18 combinations of bit rate and parity (wrapping, the start tried
    // again last), until the radio answers. Returns the line it answered at.
    std::optional<LineSettings> Scan(const LineSettings& start) {
        constexpr TParity kParities[] = {ptNoParity, ptOddParity, ptEvenParity};
        const int first = BaudIndex(start.baud) * 3 + int(start.parity);
        Progress progress;
        for (int step = 0; step <= kCombinations; ++step) {
            const int k = (first + step) % kCombinations;
            const LineSettings line{BaudForIndex(k / 3), kParities[k % 3]};
            Open(line);
            progress.Show(Text(Msg::Scanning).arg(LineText(line)));
            switch (session_.Exchange(DetectRequest(kDetectStepMs), nullptr)) {
                case RadioSession::Result::Answered:
                    foundAt_ = TimeNow();
                    return line;
                case RadioSession::Result::Stopped:
                    Fail(ExitInterrupted, QStringLiteral("interrupted"), Say(Msg::Interrupted));
                default:
                    break;  // the step's time is up (or the device went): the next combination
            }
        }
        return std::nullopt;
    }

    LineSettings Detect(const LineSettings& start) {
        const auto found = Scan(start);
        if (found) return *found;
        if (session_.LineEchoes() == RadioSession::Echo::Echoes)
            Fail(ExitFailed, QStringLiteral("echo"), Say(Msg::NoRadioEcho).arg(PortName()));
        Fail(ExitFailed, QStringLiteral("no-radio"), Say(Msg::NoRadio).arg(PortName()));
    }

    // One detect command at the line the port is open at, asked once: whether a radio is there.
    bool Answers(int timeoutMs) {
        switch (session_.Exchange(DetectRequest(timeoutMs), nullptr)) {
            case RadioSession::Result::Answered:
                foundAt_ = TimeNow();
                return true;
            case RadioSession::Result::Stopped:
                Fail(ExitInterrupted, QStringLiteral("interrupted"), Say(Msg::Interrupted));
            default:
                return false;
        }
    }

  private:
    void Require(const QString& what, const CommandRequest& command, RadioSession::Result result) {
        switch (result) {
            case RadioSession::Result::Answered:
                return;
            case RadioSession::Result::NoAnswer:
                Fail(ExitFailed, QStringLiteral("no-answer"),
                     Say(Msg::NoAnswer)
                         .arg(Said::Both(o_.command), Phrase(what))
                         .arg(session_.TimeoutFor(command)));
            case RadioSession::Result::PortClosed:
                Fail(ExitFailed, QStringLiteral("port-lost"),
                     Say(Msg::PortLost).arg(PortName(), session_.LostCause()));
            case RadioSession::Result::Stopped:
                break;
        }
        Fail(ExitInterrupted, QStringLiteral("interrupted"), Say(Msg::Interrupted));
    }

    const Options& o_;
    RadioSession session_;
    QString foundAt_;
    std::optional<LineSettings> radioLine_;
};

QByteArray Bytes(std::initializer_list<uint8_t> bytes) {
    QByteArray out;
    for (uint8_t b : bytes) out.append(char(b));
    return out;
}

// The three values the radio reports.
uint8_t ReadChannel(Radio& r) {
    return r.Ask("read channel", Command(CMD_READ_CHANNEL, Bytes({0}), {RPL_CHANNEL})).Param(0);
}
uint8_t ReadPower(Radio& r) {
    return r.Ask("read power", Command(CMD_READ_POWER, Bytes({0}), {RPL_POWER})).Param(0);
}
uint8_t ReadAirRateCode(Radio& r) {
    return r.Ask("read air-rate", Command(CMD_READ_AIR_RATE, Bytes({0}), {RPL_AIR_RATE})).Param(0);
}
// The air rate in bit/s of an air-rate code, 0 for a code outside the table.
int AirRateOf(uint8_t code) {
    const int index = AirRateIndex(code);
    return index < 0 ? 0 : BaudForIndex(index);  // the air rates are the same six rates
}
int ReadAirRate(Radio& r) {
    return AirRateOf(ReadAirRateCode(r));
}

void Check(const QString& what, const QString& read, const QString& expected) {
    if (read != expected)
        Fail(ExitFailed, QStringLiteral("mismatch"),
             Say(Msg::Mismatch).arg(Phrase(what), Said::Both(read), Said::Both(expected)));
}

// A value the radio reports that it could never have been set to (blank memory reads FF).
[[noreturn]] void BadValue(const Options& o, const QString& what, uint8_t code) {
    Fail(ExitFailed, QStringLiteral("bad-value"),
         Say(Msg::BadValue)
             .arg(o.command, what, QStringLiteral("%1").arg(code, 2, 16, QChar('0')).toUpper()));
}

// Sets every setting but the serial line, each answered by the radio's OK and read back where
// the radio can report it. record is told of each value once it is confirmed.
void SetSettings(
    Radio& r, const RadioSettings& s,
    const std::function<void(const QString&, const QJsonValue&, const QString&)>& record) {
    if (s.channel) {
        r.Ask("set channel", Command(CMD_SET_CHANNEL, Bytes({*s.channel, 0, 0, 0}), {RPL_OK}));
        Check("channel", QString::number(ReadChannel(r)), QString::number(*s.channel));
        record("channel", *s.channel, QString::number(*s.channel));
    }
    if (s.power) {
        r.Ask("set power", Command(CMD_SET_POWER, Bytes({*s.power}), {RPL_OK}));
        Check("power", PowerText(ReadPower(r)), PowerText(*s.power));
        record("power", *s.power, PowerText(*s.power));
    }
    if (s.airRate) {
        const uint8_t code = *AirRateCode(BaudIndex(*s.airRate));
        r.Ask("set air-rate", Command(CMD_SET_AIR_RATE, Bytes({0x05, code}), {RPL_OK}));
        Check("air-rate", QString::number(ReadAirRate(r)), QString::number(*s.airRate));
        record("air-rate", *s.airRate, QString::number(*s.airRate));
    }
    if (s.mode) {
        r.Ask("set mode", Command(CMD_SET_MODE, Bytes({*s.mode}), {RPL_OK}));
        record("mode", ModeText(*s.mode), ModeText(*s.mode));
    }
    if (s.frameHead) {
        r.Ask("set frame-head", Command(CMD_SET_FRAME_HEAD, Bytes({*s.frameHead}), {RPL_OK}));
        const QString text = QStringLiteral("%1").arg(*s.frameHead, 2, 16, QChar('0')).toUpper();
        record("frame-head", text, text);
    }
}

// The serial settings go last: the radio answers at its old settings and then listens at the
// new ones, so the port follows it there and a detect answer confirms them.
void SetSerial(
    Radio& r, const LineSettings& line,
    const std::function<void(const QString&, const QJsonValue&, const QString&)>& record) {
    const uint8_t value = SerialSettingsByte(BaudIndex(line.baud), int(line.parity));
    try {
        r.Ask("set serial", Command(CMD_SET_SERIAL, Bytes({value}), {RPL_OK}));
    } catch (const Failure& f) {
        // The radio may have taken the change and only its OK was lost: the second ask, at the
        // old settings, it no longer hears. Then it answers at the new ones.
        if (f.code != QLatin1String("no-answer")) throw;
        r.Open(line);
        if (!r.Answers(0)) throw;
    }
    r.Moved(line);
    r.Open(line);
    r.Ask(QStringLiteral("detect at %1").arg(LineText(line)), DetectRequest());
    record("serial", SerialText(line), SerialText(line));
}

// Reads the 32 channel pairs.
QList<QByteArray> ReadTable(Radio& r) {
    Progress progress;
    QList<QByteArray> pairs;
    for (int n = 1; n <= kChannels; ++n) {
        progress.Show(Text(Msg::Reading).arg(n).arg(kChannels));
        const RadioReply reply =
            r.Ask(QStringLiteral("read channel %1 frequencies").arg(n),
                  Command(CMD_READ_FREQ, Bytes({uint8_t(n), 0}), {RPL_FREQ}, uint8_t(n)));
        pairs << reply.params.mid(1, 8);
    }
    return pairs;
}

QByteArray PairBytes(const PackedPair& pair) {
    QByteArray bytes;
    for (uint8_t b : pair.tx) bytes.append(char(b));
    for (uint8_t b : pair.rx) bytes.append(char(b));
    return bytes;
}

QString PairText(const QByteArray& eight) {
    const auto* b = reinterpret_cast<const uint8_t*>(eight.constData());
    return FrequencyText(b) + u' ' + FrequencyText(b + 4);
}

// Whether both frequencies of a pair are decimal digits (blank memory reads FF FF FF FF).
bool PairIsDecimal(const QByteArray& eight) {
    const auto* b = reinterpret_cast<const uint8_t*>(eight.constData());
    return eight.size() == 8 && UnpackFrequencyUnits(b) && UnpackFrequencyUnits(b + 4);
}

// Channel numbers as runs: "3", "3, 5", "1-32".
QString ChannelList(const QList<int>& channels) {
    QStringList runs;
    for (qsizetype i = 0; i < channels.size();) {
        qsizetype j = i;
        while (j + 1 < channels.size() && channels[j + 1] == channels[j] + 1) ++j;
        runs << (j == i ? QString::number(channels[i])
                        : QStringLiteral("%1-%2").arg(channels[i]).arg(channels[j]));
        i = j + 1;
    }
    return runs.join(QStringLiteral(", "));
}

[[noreturn]] void NotDecimal(const Options& o, const QList<int>& channels) {
    Fail(ExitFailed, QStringLiteral("bad-frequency"),
         Say(Msg::NotDecimal).arg(o.command, ChannelList(channels)));
}

// How far a table write got.
struct TableProgress {
    int written = 0;
    int verified = 0;
};

// Writes the 32 pairs, each answered by OK or "written"; a failure on the way says how much
// of the table was written.
void WriteTable(Radio& r, const QList<PackedPair>& pairs, TableProgress& done) {
    Progress progress;
    try {
        for (int n = 1; n <= kChannels; ++n) {
            progress.Show(Text(Msg::Writing).arg(n).arg(kChannels));
            r.Ask(QStringLiteral("write channel %1 frequencies").arg(n),
                  Command(CMD_WRITE_FREQ, QByteArray(1, char(n)) + PairBytes(pairs[n - 1]),
                          {RPL_OK, RPL_FREQ_WRITTEN}));
            done.written = n;
        }
    } catch (Failure& f) {
        progress.Done();
        f.message = f.message.Then(Say(Msg::HalfWritten).arg(done.written).arg(done.written + 1));
        throw;
    }
}

void VerifyTable(Radio& r, const Options& o, const QList<PackedPair>& pairs, TableProgress& done) {
    Progress progress;
    for (int n = 1; n <= kChannels; ++n) {
        progress.Show(Text(Msg::Verifying).arg(n).arg(kChannels));
        const RadioReply reply =
            r.Ask(QStringLiteral("read channel %1 frequencies").arg(n),
                  Command(CMD_READ_FREQ, Bytes({uint8_t(n), 0}), {RPL_FREQ}, uint8_t(n)));
        if (!PairIsDecimal(reply.params.mid(1, 8))) NotDecimal(o, {n});
        Check(QStringLiteral("channel %1").arg(n), PairText(reply.params.mid(1, 8)),
              PairText(PairBytes(pairs[n - 1])));
        done.verified = n;
    }
}

QList<PackedPair> PackedTable(const FrequencyPlan& plan) {
    QString error;
    const auto pairs = PackPlan(plan, &error);
    if (!pairs) Fail(ExitUsage, error);
    return *pairs;
}

FrequencyPlan LoadTableFile(const QString& fileName) {
    try {
        const TIniFile ini(fileName);
        if (!ini.Exists()) Fail(ExitUsage, Text(Msg::FileUnreadable).arg(fileName));
        return ReadFrequencyPlan(ini);
    } catch (const Exception& e) {
        Fail(ExitUsage, e.Message());
    }
}

// ---- the commands ------------------------------------------------------------------------

#ifdef Q_OS_LINUX
// /dev/serial/by-id names by the device node they point at.
QMap<QString, QString> ByIdNames() {
    QMap<QString, QString> names;
    const QDir dir(QStringLiteral("/dev/serial/by-id"));
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        names.insert(entry.canonicalFilePath(), entry.absoluteFilePath());
    return names;
}
#endif

int Ports(Options& o) {
    const bool json = o.parser.isSet(o.json);
    QMap<QString, QSerialPortInfo> system;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        system.insert(info.portName(), info);
    const QStringList simulated = TCommSerialPortInfo::SimulatedPortNames();
#ifdef Q_OS_LINUX
    const QMap<QString, QString> byId = ByIdNames();
#endif
    const TCommSerialPortInfo list;
    for (const QString& name : list.Names()) {
        QJsonObject port{{"port", name}};
        QStringList parts;
        auto add = [&](const char* key, const QString& value) {
            if (value.isEmpty()) return;
            port.insert(QLatin1String(key), value);
            parts << value;
        };
        const QString path = TQzCommDevice::DevicePath(name);
        if (simulated.contains(name) && !system.contains(name)) {
            add("description", QStringLiteral("simulated radio"));
            add("device", path);  // the radio's pseudo-terminal, as the trusted link names it
        } else if (system.contains(name)) {
            const QSerialPortInfo& info = system[name];
            add("description", info.description());
            add("maker", info.manufacturer());
            add("serial-number", info.serialNumber());
            if (info.hasVendorIdentifier() && info.hasProductIdentifier())
                add("usb-id", QStringLiteral("%1:%2")
                                  .arg(info.vendorIdentifier(), 4, 16, QChar('0'))
                                  .arg(info.productIdentifier(), 4, 16, QChar('0')));
            add("device", info.systemLocation());
        }
#ifdef Q_OS_LINUX
        add("by-id", byId.value(QFileInfo(path).canonicalFilePath()));
#endif
        if (json)
            Print(stdout,
                  QString::fromUtf8(QJsonDocument(port).toJson(QJsonDocument::Compact)) + u'\n');
        else
            Print(
                stdout,
                (parts.isEmpty() ? name : name + u'\t' + parts.join(QStringLiteral(", "))) + u'\n');
    }
    return ExitOk;
}

int DetectCommand(Options& o) {
    Radio r(o);
    const LineSettings line = r.Detect(o.line);
    Result result(o.parser.isSet(o.json));
    result.Add("port", r.PortName(), r.PortName());
    result.Add("baud", line.baud, QString::number(line.baud));
    result.Add("parity", ParityWord(line.parity), ParityWord(line.parity));
    result.Print();
    return ExitOk;
}

int Get(Options& o) {
    QStringList items = o.parser.positionalArguments();
    if (items.isEmpty() || items.contains("all")) items = {"channel", "power", "air-rate"};
    for (const QString& item : items)
        if (!QStringList{"channel", "power", "air-rate"}.contains(item))
            UsageError(o.command, QStringLiteral("unknown setting: %1").arg(item));
    Radio r(o);
    r.OpenChecked(o.line);
    Result result(o.parser.isSet(o.json));
    for (const QString& item : items) {
        if (item == "channel") {
            const uint8_t channel = ReadChannel(r);
            result.Add(item, channel, QString::number(channel));
        } else if (item == "power") {
            const uint8_t level = ReadPower(r);
            if (level < 1 || level > 4) BadValue(o, QStringLiteral("power"), level);
            result.Add(item, level, PowerText(level));
        } else {
            const uint8_t code = ReadAirRateCode(r);
            const int rate = AirRateOf(code);
            if (!rate) BadValue(o, QStringLiteral("air-rate"), code);
            result.Add(item, rate, QString::number(rate));
        }
    }
    result.Print();
    return ExitOk;
}

RadioSettings ParseSettings(const Options& o, const QStringList& assignments) {
    RadioSettings settings;
    for (const QString& a : assignments) {
        QString error;
        if (!ParseSetting(a, settings, &error)) UsageError(o.command, error);
    }
    return settings;
}

int Set(Options& o) {
    const RadioSettings settings = ParseSettings(o, o.parser.positionalArguments());
    if (settings.Empty()) UsageError(o.command, QStringLiteral("nothing to set"));
    Radio r(o);
    r.OpenChecked(o.line);
    Result result(o.parser.isSet(o.json));
    auto record = [&](const QString& key, const QJsonValue& value, const QString& text) {
        result.Add(key, value, text);
    };
    try {
        SetSettings(r, settings, record);
        if (settings.serial) SetSerial(r, *settings.serial, record);
    } catch (Failure&) {
        result.Print();  // what was set before the failure
        throw;
    }
    result.Print();
    return ExitOk;
}

int ReadTableCommand(Options& o) {
    Radio r(o);
    r.OpenChecked(o.line);
    const QList<QByteArray> pairs = ReadTable(r);
    r.Session().Close();
    // Text that could not be written back is not saved: the channels are named instead.
    QList<int> unreadable;
    for (int n = 1; n <= kChannels; ++n)
        if (!PairIsDecimal(pairs[n - 1])) unreadable << n;
    if (!unreadable.isEmpty()) NotDecimal(o, unreadable);
    FrequencyPlan plan;
    QJsonArray channels;
    QStringList lines;
    for (int n = 1; n <= kChannels; ++n) {
        const auto* b = reinterpret_cast<const uint8_t*>(pairs[n - 1].constData());
        plan.Tx(n) = FrequencyText(b);
        plan.Rx(n) = FrequencyText(b + 4);
        channels.append(QJsonObject{{"channel", n}, {"tx", plan.Tx(n)}, {"rx", plan.Rx(n)}});
        lines << QStringLiteral("%1 %2 %3").arg(n).arg(plan.Tx(n), plan.Rx(n));
    }
    const bool json = o.parser.isSet(o.json);
    if (o.parser.isSet(o.output)) {
        const QString file = o.parser.value(o.output);
        try {
            SaveFrequencyPlan(file, plan, TIniFile::Encoding::Profile);  // may be a profile
        } catch (const Exception& e) {
            Fail(ExitUsage, QStringLiteral("file"), Phrase(e.Message()));
        }
        if (json)
            Print(stdout, QString::fromUtf8(
                              QJsonDocument(QJsonObject{{"saved", file}, {"channels", channels}})
                                  .toJson(QJsonDocument::Compact)) +
                              u'\n');
        else
            Print(stderr, Text(Msg::Saved).arg(file) + u'\n');
    } else if (json) {
        Print(
            stdout,
            QString::fromUtf8(
                QJsonDocument(QJsonObject{{"channels", channels}}).toJson(QJsonDocument::Compact)) +
                u'\n');
    } else {
        Print(stdout, lines.join(u'\n') + u'\n');
    }
    return ExitOk;
}

int WriteTableCommand(Options& o) {
    const QStringList args = o.parser.positionalArguments();
    if (args.size() != 1) UsageError(o.command, QStringLiteral("one table file is needed"));
    const QList<PackedPair> pairs = PackedTable(LoadTableFile(args[0]));
    Radio r(o);
    r.OpenChecked(o.line);
    TableProgress done;
    WriteTable(r, pairs, done);
    const bool verify = o.parser.isSet(o.verify);
    if (verify) VerifyTable(r, o, pairs, done);
    Result result(o.parser.isSet(o.json));
    result.Add("written", kChannels, QString::number(kChannels));
    if (verify) result.Add("verified", kChannels, QString::number(kChannels));
    result.Print();
    return ExitOk;
}

// ---- apply -------------------------------------------------------------------------------

struct Applied {
    int status = ExitOk;
    QMap<QString, QString> values;  // the record's row, by column
    QJsonObject json;
    QString shownReason;  // the failure in the chosen language, for the result line
};

// How far the table got, as the record says it (the same in every language).
QString TableText(const TableProgress& done) {
    if (done.verified == kChannels) return QStringLiteral("%1 verified").arg(kChannels);
    if (done.verified > 0)
        return QStringLiteral("%1 written, %2 verified").arg(done.written).arg(done.verified);
    if (done.written > 0) return QStringLiteral("%1 written").arg(done.written);
    return {};
}

// Opens the radio for one apply: the line it was found at, else the scan with --detect, else
// the given line with the check for an echoing line.
void OpenForApply(Radio& r, const Options& o, std::optional<LineSettings> found) {
    if (found) {
        r.Open(*found);
    } else if (o.parser.isSet(o.detect)) {
        r.Open(r.Detect(o.line));
    } else {
        r.ForgetFound();
        r.OpenChecked(o.line);
    }
}

// One radio: found (or taken at line), set, table written and verified, serial settings last.
Applied ApplyOne(Radio& r, const Options& o, const Profile& profile,
                 const std::optional<QList<PackedPair>>& pairs, std::optional<LineSettings> found) {
    Applied a;
    const QString started = TimeNow();
    const int asksBefore = r.Session().AsksRepeated();
    TableProgress done;
    QJsonObject settings;
    auto record = [&](const QString& key, const QJsonValue& value, const QString& text) {
        a.values[key] = text;
        settings.insert(key, value);
    };
    try {
        OpenForApply(r, o, found);
        SetSettings(r, profile.settings, record);
        if (pairs) {
            WriteTable(r, *pairs, done);
            VerifyTable(r, o, *pairs, done);
        }
        if (profile.settings.serial) SetSerial(r, *profile.settings.serial, record);
        a.values["result"] = QStringLiteral("pass");
    } catch (const Failure& f) {
        a.status = f.status;
        a.values["result"] = QStringLiteral("fail");
        a.values["reason-code"] = f.code;
        a.values["reason"] = QString(f.message.english).replace(u'\n', QStringLiteral("; "));
        a.shownReason = QString(f.message.shown).replace(u'\n', QStringLiteral("; "));
    }
    a.values["time"] = r.FoundAt().isEmpty() ? started : r.FoundAt();
    a.values["port"] = r.PortName();
    if (const auto line = r.RadioLine()) a.values["line"] = LineText(*line);
    a.values["table"] = TableText(done);
    const int asksRepeated = r.Session().AsksRepeated() - asksBefore;
    a.values["asks-repeated"] = QString::number(asksRepeated);
    for (const char* key : {"time", "port", "line", "table", "result", "reason-code", "reason"})
        if (!a.values.value(key).isEmpty()) a.json.insert(QLatin1String(key), a.values[key]);
    a.json.insert("asks-repeated", asksRepeated);
    a.json.insert("settings", settings);
    return a;
}

// The radio's row goes to the record (when there is one), its result to the standard output
// whether or not the row could be written. False when the row was not recorded.
bool Report(const Options& o, const Applied& a, Record* record) {
    QString error;
    const bool recorded = !record || record->Append(a.values, &error);
    if (o.parser.isSet(o.json)) {
        Print(stdout,
              QString::fromUtf8(QJsonDocument(a.json).toJson(QJsonDocument::Compact)) + u'\n');
    } else {
        const bool pass = a.status == ExitOk;
        QString line = QStringLiteral("%1 %2 %3 %4")
                           .arg(a.values["time"], a.values["port"], a.values["line"],
                                Text(pass ? Msg::Pass : Msg::Fail));
        if (!pass) line += QStringLiteral(": ") + a.shownReason;
        Print(stdout, line + u'\n');
    }
    if (!recorded)
        Print(stderr,
              QStringLiteral("radioctl: %1; the row of this radio was not recorded\n").arg(error));
    return recorded;
}

// ---- a station: --repeat and --ask --------------------------------------------------------

// What tells the radio just set up from the next one on the same line: where it listens and
// the values it reports (a radio set up identically cannot be told apart).
struct Fingerprint {
    LineSettings line;
    uint8_t channel = 0;
    uint8_t power = 0;
    uint8_t airRate = 0;
    bool operator==(const Fingerprint&) const = default;
};

// One value read, asked once: none when it gets no answer (the radio is going, or gone). A
// second ask could be answered by the next radio and mix two radios' values.
std::optional<uint8_t> ReadOnce(Radio& r, uint8_t code, uint8_t replyCode) {
    RadioReply reply;
    switch (r.Session().Exchange(Command(code, Bytes({0}), {replyCode}), &reply)) {
        case RadioSession::Result::Answered:
            return reply.Param(0);
        case RadioSession::Result::Stopped:
            Fail(ExitInterrupted, QStringLiteral("interrupted"), Say(Msg::Interrupted));
        default:
            return std::nullopt;
    }
}

std::optional<Fingerprint> ReadFingerprint(Radio& r) {
    const auto channel = ReadOnce(r, CMD_READ_CHANNEL, RPL_CHANNEL);
    const auto power = channel ? ReadOnce(r, CMD_READ_POWER, RPL_POWER) : std::nullopt;
    const auto airRate = power ? ReadOnce(r, CMD_READ_AIR_RATE, RPL_AIR_RATE) : std::nullopt;
    if (!airRate) return std::nullopt;
    return Fingerprint{r.Session().Line(), *channel, *power, *airRate};
}

// The poll's wait for the radio just set up: twice its measured answer time plus 100 ms, at
// least 300 ms, so a slow answer is not taken for a removed radio.
int PollWaitMs(int answerMs) {
    return std::max(2 * answerMs + 100, 300);
}

bool IsSameRadio(Radio& r, const Fingerprint& last, int waitMs) {
    if (r.Session().Line() != last.line || !r.Answers(waitMs)) return false;
    return ReadFingerprint(r) == last;
}

void RadioGone(Radio& r) {
    r.Session().Close();
    Print(stderr, Text(Msg::RadioRemoved).arg(r.PortName()) + u'\n');
}

// Polls the radio just set up with the detect command, each poll sent as soon as the last
// was answered, until one gets no answer (or the device goes away). A radio powered off for
// longer than the poll's wait misses at least one poll. A poll without an answer that the
// radio just set up answers again at once was a lost answer, not a removal.
void WatchUntilGone(Radio& r, const std::optional<Fingerprint>& last) {
    const int waitMs = PollWaitMs(r.Session().LastAnswerMs());
    while (r.Session().IsOpen()) {
        const auto result = r.Session().Exchange(DetectRequest(waitMs), nullptr);
        if (result == RadioSession::Result::Stopped) return;
        if (result == RadioSession::Result::Answered) continue;
        if (result == RadioSession::Result::NoAnswer && last && IsSameRadio(r, *last, waitMs))
            continue;
        break;
    }
    RadioGone(r);
}

// After a radio without --ask: its removal seen, or waited for. A radio that went silent (or
// whose device went) during its apply is taken as removed already: the next radio may be on
// the line by now, and polls would take it for the last one. Returns what tells the radio
// just set up from the next.
std::optional<Fingerprint> AwaitRemoval(Radio& r, const Applied& a) {
    const QString reason = a.values.value("reason-code");
    if (reason == QLatin1String("no-answer") || reason == QLatin1String("port-lost")) {
        RadioGone(r);
        return std::nullopt;
    }
    const auto last = a.status == ExitOk ? ReadFingerprint(r) : std::nullopt;
    if (a.status == ExitOk && !last)
        RadioGone(r);  // silent right after its apply
    else
        WatchUntilGone(r, last);
    return last;
}

// Waits for a radio on the port: the device opened again and the detect command answered at
// the given line, or the scan with --detect.
std::optional<LineSettings> WaitForRadio(Radio& r, const Options& o) {
    StopRequest& stop = StopRequest::Instance();
    Progress progress;
    while (!stop.Requested()) {
        try {
            if (o.parser.isSet(o.detect)) {
                if (const auto line = r.Scan(o.line)) return line;
            } else {
                r.Open(o.line);
                progress.Show(Text(Msg::Scanning).arg(LineText(o.line)));
                if (r.Answers(0)) return o.line;
            }
        } catch (const Failure& f) {
            if (f.status == ExitInterrupted) return std::nullopt;
            // Any other failure: the device is not there (yet); try again shortly.
        }
        r.Session().Close();
        r.Session().Pause(kDetectStepMs / 4);
    }
    return std::nullopt;
}

// --ask: the operator says the next radio is on (Enter, or a scanned label); false at the end
// of the input or on a stop request.
bool OperatorReady(Radio& r) {
    Print(stderr, Text(Msg::AskNext).arg(r.PortName()) + u'\n');
    return ReadOperatorLine().has_value();
}

struct Totals {
    int radios = 0;
    int passed = 0;
};

// --repeat: one radio after another until Ctrl+C (or, with --ask, the end of the input).
// Status 0 only when every radio passed.
int ApplyEach(Radio& r, const Options& o, const Profile& profile,
              const std::optional<QList<PackedPair>>& pairs, Record* record) {
    const bool ask = o.parser.isSet(o.ask);
    StopRequest& stop = StopRequest::Instance();
    Totals totals;
    std::optional<Fingerprint> last;
    int status = ExitOk;
    try {
        while (!stop.Requested()) {
            if (ask && !OperatorReady(r)) break;
            if (!ask) Print(stderr, Text(Msg::WaitingForRadio).arg(r.PortName()) + u'\n');
            const auto line = WaitForRadio(r, o);
            if (!line) break;
            if (ask && last && IsSameRadio(r, *last, PollWaitMs(r.Session().LastAnswerMs()))) {
                Print(stderr, Text(Msg::SameRadio).arg(r.PortName()) + u'\n');
                continue;
            }
            const Applied a = ApplyOne(r, o, profile, pairs, line);
            const bool recorded = Report(o, a, record);
            ++totals.radios;
            if (a.status == ExitOk) ++totals.passed;
            if (!recorded) {  // no more radios than rows
                status = ExitUsage;
                break;
            }
            if (a.status == ExitInterrupted) {
                status = ExitInterrupted;
                break;
            }
            if (a.status != ExitOk) status = ExitFailed;
            if (ask)
                last = a.status == ExitOk ? ReadFingerprint(r) : std::nullopt;
            else
                last = AwaitRemoval(r, a);
        }
    } catch (const Failure& f) {
        if (f.status != ExitInterrupted) throw;
    }
    Print(
        stderr,
        Text(Msg::Totals).arg(totals.radios).arg(totals.passed).arg(totals.radios - totals.passed) +
            u'\n');
    return status;
}

int Apply(Options& o) {
    const QStringList args = o.parser.positionalArguments();
    if (args.size() != 1) UsageError(o.command, QStringLiteral("one profile is needed"));
    QString error;
    std::optional<Profile> profile;
    try {
        profile = LoadProfile(args[0], &error);
    } catch (const Exception& e) {
        Fail(ExitUsage, e.Message());
    }
    if (!profile) Fail(ExitUsage, error);
    std::optional<QList<PackedPair>> pairs;
    if (profile->table) pairs = PackedTable(*profile->table);
    // The record is opened, and its header checked, before the radio is touched: a radio is
    // never set up that could not be recorded.
    std::unique_ptr<Record> record;
    if (o.parser.isSet(o.record)) {
        record = std::make_unique<Record>();
        if (!record->Open(o.parser.value(o.record), &error)) Fail(ExitUsage, error);
    }
    Radio r(o);
    if (o.parser.isSet(o.repeat)) return ApplyEach(r, o, *profile, pairs, record.get());
    if (o.parser.isSet(o.ask) && !OperatorReady(r))
        Fail(ExitInterrupted, QStringLiteral("interrupted"), Say(Msg::Interrupted));
    const Applied a = ApplyOne(r, o, *profile, pairs, std::nullopt);
    return Report(o, a, record.get()) ? a.status : ExitUsage;
}

void NoOptions(Options&) {}

const QList<CommandInfo>& Commands() {
    static const QList<CommandInfo> commands = {
        {"ports", Msg::SumPorts, "", false, NoOptions},
        {"detect", Msg::SumDetect, "", true, NoOptions},
        {"get", Msg::SumGet, "[channel|power|air-rate|all]...", true, NoOptions},
        {"set", Msg::SumSet,
         "channel=N power=1..4 air-rate=RATE mode=transparent|frame-head frame-head=HH "
         "serial=RATE,PARITY",
         true, NoOptions},
        {"read-table", Msg::SumReadTable, "", true,
         [](Options& o) { o.parser.addOption(o.output); }},
        {"write-table", Msg::SumWriteTable, "FILE", true,
         [](Options& o) { o.parser.addOption(o.verify); }},
        {"apply", Msg::SumApply, "PROFILE", true,
         [](Options& o) {
             o.parser.addOptions({o.detect, o.record, o.repeat, o.ask});
         }},
    };
    return commands;
}

int RunCommand(const CommandInfo& info, Options& o) {
    const QString name = QLatin1String(info.name);
    if (name == "ports") return Ports(o);
    if (name == "detect") return DetectCommand(o);
    if (name == "get") return Get(o);
    if (name == "set") return Set(o);
    if (name == "read-table") return ReadTableCommand(o);
    if (name == "write-table") return WriteTableCommand(o);
    return Apply(o);
}

int RunCommandLine(const QStringList& arguments) {
    const QString first = arguments.value(1);
    if (first.isEmpty()) {
        Print(stderr, MainHelp());
        return ExitUsage;
    }
    if (first == "-h" || first == "--help" || first == "help") {
        Print(stdout, MainHelp());
        return ExitOk;
    }
    if (first == "-v" || first == "--version") {
        Print(stdout, QStringLiteral("radioctl %1\n").arg(QCoreApplication::applicationVersion()));
        return ExitOk;
    }
    const CommandInfo* info = FindCommand(first);
    bool json = arguments.contains("--json");
    try {
        if (!info) UsageError(QString(), Text(Msg::UnknownCommand).arg(first));
        Options o;
        if (!ParseCommand(*info, arguments, o)) return ExitOk;
        return RunCommand(*info, o);
    } catch (const Failure& f) {
        Print(stderr, QStringLiteral("radioctl: ") + f.message.shown + u'\n');
        if (json && f.status != ExitUsage)
            Print(stdout, QString::fromUtf8(QJsonDocument(QJsonObject{{"error", f.message.english},
                                                                      {"reason-code", f.code},
                                                                      {"status", f.status}})
                                                .toJson(QJsonDocument::Compact)) +
                              u'\n');
        return f.status;
    } catch (const Exception& e) {  // a file operation that no command caught: no crash
        Print(stderr, QStringLiteral("radioctl: ") + e.Message() + u'\n');
        return ExitUsage;
    }
}

}  // namespace

int RunRadioctl(const QStringList& arguments) {
    SetLanguage(SystemLanguage());
    const int status = RunCommandLine(arguments);
    if (OutputError().isEmpty()) return status;
    Print(stderr, QStringLiteral("radioctl: Unable to write to the standard output: %1\n")
                      .arg(OutputError()));
    return ExitUsage;
}
