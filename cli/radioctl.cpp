#include "cli/radioctl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "cli/environment.h"
#include "cli/operatorline.h"
#include "cli/radiosettings.h"
#include "cli/recording.h"
#include "cli/records.h"
#include "cli/rssi.h"
#include "cli/stationboard.h"
#include "cli/texts.h"
#include "cli/trace.h"
#include "freq/frequencyplan.h"
#include "link/codes.h"
#include "link/protocol.h"
#include "platform/checkedfile.h"
#include "platform/errors.h"
#include "platform/portinfo.h"
#include "platform/profilefile.h"
#include "platform/qzcommdevice.h"
#include "radio/check.h"
#include "radio/failurewords.h"
#include "radio/profilewriter.h"
#include "radio/station.h"
#include "radio/stationrun.h"
#include "radio/verbs.h"
#include "records/store.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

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

// A failure as the program ends on it: the message, and with --json its object.
void PrintFailure(const Failure& f, bool json) {
    Print(stderr, QStringLiteral("radioctl: ") + f.message.shown + u'\n');
    if (json && f.status != ExitUsage)
        Print(stdout, QString::fromUtf8(QJsonDocument(QJsonObject{{"error", f.message.english},
                                                                  {"reason-code", f.code},
                                                                  {"status", f.status}})
                                            .toJson(QJsonDocument::Compact)) +
                          u'\n');
}

bool IsTerminal(FILE* stream) {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

// A --trace line on the standard error; on a terminal it takes the place of the progress line,
// which the next step shows again below it.
void TraceLine(const QString& line) {
    Print(stderr, (IsTerminal(stderr) ? QStringLiteral("\r\033[K") : QString()) + line + u'\n');
}

// Progress goes to the standard error, and only when that is a terminal.
class ProgressLine {
  public:
    ProgressLine() : on_(IsTerminal(stderr)) {}
    ~ProgressLine() { Done(); }
    void Show(const QString& text) {
        if (!on_) return;
        Print(stderr, QStringLiteral("\r\033[K") + text);
        shown_ = true;
    }
    void Done() {
        if (shown_) Print(stderr, QStringLiteral("\r\033[K"));
        shown_ = false;
    }
    // The verbs' progress, worded.
    ProgressFn Fn() {
        return [this](const Progress& p) { Step(p); };
    }

  private:
    void Step(const Progress& p) {
        switch (p.step) {
            case Progress::Step::Idle:
                return Done();
            case Progress::Step::Scanning:
                return Show(Text(Msg::Scanning).arg(p.line.Text()));
            case Progress::Step::Reading:
                return Show(Text(Msg::Reading).arg(p.n).arg(p.of));
            case Progress::Step::Writing:
                return Show(Text(Msg::Writing).arg(p.n).arg(p.of));
            case Progress::Step::Verifying:
                return Show(Text(Msg::Verifying).arg(p.n).arg(p.of));
        }
    }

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
    // The same option where a station takes several (a value is found by the option's name).
    QCommandLineOption stationPort{{"p", "port"}, Text(Msg::OptStationPort), "port"};
    QCommandLineOption ports{"ports", Text(Msg::OptPorts), "pattern"};
    QCommandLineOption baud{{"b", "baud"}, Text(Msg::OptBaud), "rate", "9600"};
    QCommandLineOption parity{"parity", Text(Msg::OptParity), "parity", "none"};
    QCommandLineOption timeout{{"t", "timeout"}, Text(Msg::OptTimeout), "ms"};
    QCommandLineOption pace{"pace", Text(Msg::OptPace), "ms"};
    QCommandLineOption output{{"o", "output"}, Text(Msg::OptOutput), "file"};
    QCommandLineOption profileOut{{"o", "output"}, Text(Msg::OptExportOutput), "profile"};
    QCommandLineOption verify{"verify", Text(Msg::OptVerify)};
    QCommandLineOption detect{"detect", Text(Msg::OptDetect)};
    QCommandLineOption record{"record", Text(Msg::OptRecord), "store"};
    QCommandLineOption repeat{"repeat", Text(Msg::OptRepeat)};
    QCommandLineOption ask{"ask", Text(Msg::OptAsk)};
    QCommandLineOption unitSerial{"unit-serial", Text(Msg::OptUnitSerial), "serial"};
    QCommandLineOption operatorName{"operator", Text(Msg::OptOperator), "name"};
    QCommandLineOption station{"station", Text(Msg::OptStation), "name"};
    QCommandLineOption onResult{"on-result", Text(Msg::OptOnResult), "program"};
    // radioctl records
    QCommandLineOption recordsStore{"record", Text(Msg::OptRecordsStore), "store"};
    QCommandLineOption unit{"unit", Text(Msg::OptUnit), "serial"};
    QCommandLineOption yield{"yield", Text(Msg::OptYield)};
    QCommandLineOption exportRecords{"export", Text(Msg::OptExportRecords)};
    QCommandLineOption from{"from", Text(Msg::OptFrom), "day"};
    QCommandLineOption to{"to", Text(Msg::OptTo), "day"};
    QCommandLineOption flush{"flush", Text(Msg::OptFlush)};
    QCommandLineOption trace{"trace", Text(Msg::OptTrace)};
    QCommandLineOption rssiFor{"for", Text(Msg::OptRssiFor), "seconds"};
    QCommandLineOption carrierFor{"for", Text(Msg::OptCarrierFor), "seconds"};

    QString command;
    LineSettings line;
    int timeoutMs = 0;
    int paceMs = 0;
    std::optional<LineSettings> profileLine;  // where the profile leaves the radio: scanned first
};

struct CommandInfo {
    const char* name;
    Msg summary;
    const char* arguments;  // usage of the positional arguments
    bool radio;             // talks to a radio: needs -p
    bool station;           // serves several ports at once: -p more than once, or --ports
    std::function<void(Options&)> addOptions;
    std::optional<Msg> warning{};  // said below the summary in the command's --help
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

// -p, else RADIOCTL_PORT: an explicit -p wins, even an empty one.
QString PortName(const Options& o) {
    if (o.parser.isSet(o.port)) return o.parser.value(o.port).trimmed();
    return PortFromEnvironment();
}

// Parses the command's own command line; false when its help was printed.
bool ParseCommand(const CommandInfo& info, const QStringList& arguments, Options& o) {
    QCommandLineParser& p = o.parser;
    o.command = QLatin1String(info.name);
    p.setApplicationDescription(
        Text(info.summary) +
        (info.warning ? QStringLiteral("\n\n") + Text(*info.warning) : QString()));
    p.addOption(o.help);
    if (info.radio)
        p.addOptions(
            {info.station ? o.stationPort : o.port, o.baud, o.parity, o.timeout, o.pace, o.trace});
    if (info.station) p.addOption(o.ports);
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
        const QStringList ports = p.values(o.port);
        const bool blank = std::any_of(ports.begin(), ports.end(), [](const QString& port) {
            return port.trimmed().isEmpty();
        });
        const bool named = !ports.isEmpty() || (info.station && p.isSet(o.ports));
        if (blank || (!named && PortFromEnvironment().isEmpty()))
            UsageError(o.command, QStringLiteral("-p/--port is required"));
        if (ports.size() > 1 && !info.station)
            UsageError(o.command, QStringLiteral("-p/--port is given more than once"));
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
        if (p.isSet(o.pace)) {
            bool ok = false;
            o.paceMs = p.value(o.pace).toInt(&ok);
            if (!ok || o.paceMs < 0 || o.paceMs > 60000)
                UsageError(o.command, QStringLiteral("bad --pace: %1").arg(p.value(o.pace)));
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

// ---- the radio's failures, worded -------------------------------------------------------

Said Message(const Options& o, const RadioFailure& f) {
    switch (f.kind) {
        case FailureKind::NoAnswer:
            return Say(Msg::NoAnswer)
                .arg(Said::Both(o.command), Phrase(AskedText(f)))
                .arg(f.waitMs);
        case FailureKind::Mismatch:
            return Say(Msg::Mismatch)
                .arg(Phrase(MismatchedText(f)), Said::Both(f.read), Said::Both(f.expected));
        case FailureKind::PortOpen:
            return Say(Msg::PortOpenFailed).arg(Said::Both(f.port), CauseSaid(f.cause));
        case FailureKind::PortLost:
            return Say(Msg::PortLost).arg(Said::Both(f.port), CauseSaid(f.cause));
        case FailureKind::Interrupted:
            break;
        case FailureKind::Echo:
            return Say(Msg::LineEchoes).arg(o.command, f.port);
        case FailureKind::NoRadio:
            return Say(Msg::NoRadio).arg(f.port);
        case FailureKind::NoRadioEcho:
            return Say(Msg::NoRadioEcho).arg(f.port);
        case FailureKind::BadFrequency:
            return Say(Msg::NotDecimal).arg(o.command, ChannelRuns(f.channels));
        case FailureKind::BadValue:
            return Say(Msg::BadValue).arg(o.command, f.setting, ValueHex(f.value));
    }
    return Say(Msg::Interrupted);
}

int StatusOf(FailureKind kind) {
    switch (kind) {
        case FailureKind::PortOpen:
            return ExitPort;
        case FailureKind::Interrupted:
            return ExitInterrupted;
        default:
            return ExitFailed;
    }
}

// A failure of the radio as radioctl says it; a table write that stopped says how far it got.
Failure Worded(const Options& o, const RadioFailure& f) {
    Said message = Message(o, f);
    if (f.written)
        message = message.Then(Say(Msg::HalfWritten).arg(*f.written).arg(*f.written + 1));
    return {StatusOf(f.kind), message, ReasonCode(f.kind)};
}

void Take(const Options& o, const Done& done) {
    if (done) throw Worded(o, *done);
}

template <class T>
T Take(const Options& o, const Outcome<T>& outcome) {
    if (!outcome.Ok()) throw Worded(o, outcome.Failure());
    return outcome.Value();
}

// A confirmed setting as it is printed (key, JSON value, text).
struct SettingValue {
    QString key;
    QJsonValue value;
    QString text;
};
SettingValue ValueOf(const RadioSettings& s, Setting setting) {
    const QString key = SettingKeys[int(setting)];
    switch (setting) {
        case Setting::Channel:
            return {key, int(*s.channel), QString::number(*s.channel)};
        case Setting::Power:
            return {key, int(*s.power), PowerText(*s.power)};
        case Setting::AirRate:
            return {key, *s.airRate, QString::number(*s.airRate)};
        case Setting::Mode:
            return {key, ModeText(*s.mode), ModeText(*s.mode)};
        case Setting::FrameHead:
            return {key, FrameHeadText(*s.frameHead), FrameHeadText(*s.frameHead)};
        case Setting::Serial:
            break;
    }
    return {key, SerialText(*s.serial), SerialText(*s.serial)};
}

constexpr int kChannels = FrequencyPlan::Channels;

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
// The links of a /dev/serial folder (by-id, by-path) by the device node they point at.
QMap<QString, QString> LinkNames(const QString& folder) {
    QMap<QString, QString> names;
    const QDir dir(folder);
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
    const QMap<QString, QString> byId = LinkNames(QStringLiteral("/dev/serial/by-id"));
    const QMap<QString, QString> byPath = LinkNames(QStringLiteral("/dev/serial/by-path"));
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
        const QString node = QFileInfo(path).canonicalFilePath();
        add("by-id", byId.value(node));
        add("by-path", byPath.value(node));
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
    Radio r(PortName(o), o.timeoutMs, o.paceMs);
    ProgressLine progress;
    const LineSettings line = Take(o, r.Detect(o.line, progress.Fn()));
    Result result(o.parser.isSet(o.json));
    result.Add("port", r.PortName(), r.PortName());
    result.Add("baud", line.baud, QString::number(line.baud));
    result.Add("parity", line.ParityWord(), line.ParityWord());
    result.Print();
    return ExitOk;
}

int Get(Options& o) {
    QStringList items = o.parser.positionalArguments();
    if (items.isEmpty() || items.contains("all")) items = {"channel", "power", "air-rate"};
    for (const QString& item : items)
        if (!QStringList{"channel", "power", "air-rate"}.contains(item))
            UsageError(o.command, QStringLiteral("unknown setting: %1").arg(item));
    Radio r(PortName(o), o.timeoutMs, o.paceMs);
    Take(o, r.OpenChecked(o.line));
    Result result(o.parser.isSet(o.json));
    for (const QString& item : items) {
        const Setting setting = Setting(SettingKeys.indexOf(item));
        const int value = Take(o, Get(r, setting));
        result.Add(item, value,
                   setting == Setting::Power ? PowerText(value) : QString::number(value));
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
    Radio r(PortName(o), o.timeoutMs, o.paceMs);
    Take(o, r.OpenChecked(o.line));
    Result result(o.parser.isSet(o.json));
    const SetResult set = SetSettings(r, settings);
    QList<Setting> confirmed = set.confirmed;
    Done failure = set.failure;
    if (!failure && settings.serial) {
        failure = SetSerial(r, *settings.serial);
        if (!failure) confirmed << Setting::Serial;
    }
    for (Setting setting : confirmed) {
        const SettingValue v = ValueOf(settings, setting);
        result.Add(v.key, v.value, v.text);
    }
    result.Print();  // on a failure: what was set before it
    Take(o, failure);
    return ExitOk;
}

int ReadTableCommand(Options& o) {
    Radio r(PortName(o), o.timeoutMs, o.paceMs);
    Take(o, r.OpenChecked(o.line));
    const Outcome<FrequencyPlan> read = [&] {
        ProgressLine progress;
        return ReadTable(r, progress.Fn());
    }();
    r.Session().Close();
    const FrequencyPlan plan = Take(o, read);
    QJsonArray channels;
    QStringList lines;
    for (int n = 1; n <= kChannels; ++n) {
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
    Radio r(PortName(o), o.timeoutMs, o.paceMs);
    Take(o, r.OpenChecked(o.line));
    TableProgress done;
    ProgressLine progress;
    Take(o, WriteTable(r, pairs, done, progress.Fn()));
    const bool verify = o.parser.isSet(o.verify);
    if (verify) Take(o, VerifyTable(r, pairs, done, progress.Fn()));
    Result result(o.parser.isSet(o.json));
    result.Add("written", kChannels, QString::number(kChannels));
    if (verify) result.Add("verified", kChannels, QString::number(kChannels));
    result.Print();
    return ExitOk;
}

// ---- apply -------------------------------------------------------------------------------

struct Applied {
    ApplyResult result;
    int status = ExitOk;
    QMap<QString, QString> values;  // the record's row, by column
    QJsonObject json;
    QString shownReason;   // the failure in the chosen language, for the result line
    qint64 elapsedMs = 0;  // the radio's step, from its start to its result
};

// An apply's row and result worded.
Applied AppliedOf(const Options& o, const QString& port, const RadioSettings& profile,
                  const ApplyResult& result) {
    Applied a;
    a.result = result;
    QJsonObject settings;
    for (Setting setting : a.result.confirmed) {
        const SettingValue v = ValueOf(profile, setting);
        a.values[v.key] = v.text;
        settings.insert(v.key, v.value);
    }
    if (a.result.failure) {
        const Failure f = Worded(o, *a.result.failure);
        a.status = f.status;
        a.values["result"] = QStringLiteral("fail");
        a.values["reason-code"] = f.code;
        a.values["reason"] = QString(f.message.english).replace(u'\n', QStringLiteral("; "));
        a.shownReason = QString(f.message.shown).replace(u'\n', QStringLiteral("; "));
    } else {
        a.values["result"] = QStringLiteral("pass");
    }
    a.values["time"] = a.result.time;
    a.values["port"] = port;
    if (const auto line = a.result.line) a.values["line"] = line->Text();
    a.values["table"] = TableText(a.result.table);
    a.values["asks-repeated"] = QString::number(a.result.asksRepeated);
    for (const char* key : {"time", "port", "line", "table", "result", "reason-code", "reason"})
        if (!a.values.value(key).isEmpty()) a.json.insert(QLatin1String(key), a.values[key]);
    a.json.insert("asks-repeated", a.result.asksRepeated);
    a.json.insert("settings", settings);
    a.elapsedMs = result.elapsedMs;
    return a;
}

// One radio: found (or taken at line, or scanned for with --detect), set, table written and
// verified, serial settings last; its row and result worded.
Applied ApplyOne(Radio& r, const Options& o, const Profile& profile,
                 const std::optional<QList<PackedPair>>& pairs, std::optional<LineSettings> found) {
    ProgressLine progress;
    const ApplyResult result =
        Apply(r, {profile.settings, pairs, found, o.parser.isSet(o.detect), o.line}, progress.Fn());
    progress.Done();
    return AppliedOf(o, r.PortName(), profile.settings, result);
}

// A radio's result as it is printed: its JSON object, or its result line; a row that waits
// for its server says so.
QString ResultText(const Options& o, const Applied& a, const RecordRow& row, bool later) {
    if (o.parser.isSet(o.json)) {
        QJsonObject json = a.json;
        if (!row.unit.isEmpty()) json.insert("unit", row.unit);
        if (later) json.insert("recorded", "later");
        return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)) + u'\n';
    }
    const bool pass = a.status == ExitOk;
    QString line = QStringLiteral("%1 %2 %3 %4")
                       .arg(a.values["time"], a.values["port"], a.values["line"],
                            Text(pass ? Msg::Pass : Msg::Fail));
    if (!pass) line += QStringLiteral(": ") + a.shownReason;
    if (later) line += QStringLiteral(" (") + Text(Msg::RecordedLater) + u')';
    return line + u'\n';
}

// The record of a run: its store (when there is one), who records, and the unit on the port.
struct Recording {
    std::unique_ptr<RecordStore> store;
    RecordingStation station;
    QString unit;  // --unit-serial, or the line typed (or scanned) at --ask
};

// The --on-result program runs first, so how it ended is in the row; it never changes the
// radio's result. Empty when it ran well or there is none.
QString RunHook(const Options& o, const RecordRow& row) {
    if (!o.parser.isSet(o.onResult)) return {};
    return RunResultHook(o.parser.value(o.onResult), row);
}

// The radio's row goes to the record (when there is one), its result to the standard output
// whether or not the row could be written (above a station's board, when there is one). False
// when the row was not recorded.
// failed: the slot's last failed row, which a retry (retried, or the same unit label) names.
bool Report(const Options& o, const Applied& a, Recording& recording, StationBoard* board,
            SlotFailure& failed, bool retried = false) {
    const auto print = [board](FILE* stream, const QString& text) {
        if (board)
            board->PrintAbove(stream, text);
        else
            Print(stream, text);
    };
    RecordRow row = FinishedRow(a.values, recording.unit, recording.station, a.elapsedMs,
                                failed.RetryOf(retried, recording.unit));
    failed.Finished(row);
    row.hook = RunHook(o, row);
    if (!row.hook.isEmpty())
        print(stderr, QStringLiteral("radioctl: ") +
                          Text(Msg::HookFailed).arg(o.parser.value(o.onResult), row.hook) + u'\n');
    StoreOutcome stored;
    if (recording.store) stored = recording.store->Store(row);
    if (!stored.notice.isEmpty())
        print(stderr, QStringLiteral("radioctl: ") + stored.notice + u'\n');
    print(stdout, ResultText(o, a, row, stored.kind == StoreOutcome::Kind::Later));
    const bool recorded = stored.kind != StoreOutcome::Kind::NotStored;
    if (!recorded)
        print(stderr, QStringLiteral("radioctl: %1; the row of this radio was not recorded\n")
                          .arg(stored.error));
    return recorded;
}

// ---- a station: --repeat and --ask --------------------------------------------------------

void SayRadioGone(const Radio& r) {
    Print(stderr, Text(Msg::RadioRemoved).arg(r.PortName()) + u'\n');
}

// After a radio's result: its removal seen (said), or, with --ask, a failed radio's retry
// typed; throws on a stop.
AfterResult AwaitRemoval(Radio& r, const Options& o, const Applied& a, const Watched& watched) {
    const bool ask = o.parser.isSet(o.ask);
    RetryWanted retry;
    if (ask && a.status != ExitOk) {
        Print(stderr, Text(Msg::RetryHint).arg(r.PortName()) + u'\n');
        retry = [] { return TakeRetryLine(); };
    }
    const AfterResult after = Take(o, AwaitRemoval(r, a.result, watched, o.line, retry));
    if (after == AfterResult::Gone) SayRadioGone(r);
    return after;
}

std::optional<LineSettings> WaitForRadio(Radio& r, const Options& o) {
    ProgressLine progress;
    return WaitForRadio(r, o.line, o.parser.isSet(o.detect), progress.Fn(), o.profileLine);
}

// --ask: the operator says the next radio is on (Enter, or a scanned label: the unit's serial
// when it is not empty); false at the end of the input or on a stop request.
bool OperatorReady(const Radio& r, const Options& o, Recording& recording) {
    Print(stderr, Text(Msg::AskNext).arg(r.PortName()) + u'\n');
    const std::optional<QString> line = ReadOperatorLine();
    if (line)
        recording.unit = line->trimmed().isEmpty() ? o.parser.value(o.unitSerial) : line->trimmed();
    return line.has_value();
}

struct Totals {
    int radios = 0;
    int passed = 0;
};

// --repeat: one radio after another until Ctrl+C (or, with --ask, the end of the input).
// Status 0 only when every radio passed.
using OneRadio = std::function<Applied(std::optional<LineSettings> found)>;
int ApplyEach(Radio& r, const Options& o, const OneRadio& one, Recording& recording) {
    const bool ask = o.parser.isSet(o.ask);
    StopRequest& stop = StopRequest::Instance();
    Totals totals;
    SlotFailure failed;
    bool retry = false;
    int status = ExitOk;
    try {
        while (!stop.Requested()) {
            std::optional<LineSettings> line;
            if (retry) {
                line = r.Session().Line();  // the failed radio, still on
            } else {
                if (ask && !OperatorReady(r, o, recording)) break;
                if (!ask) Print(stderr, Text(Msg::WaitingForRadio).arg(r.PortName()) + u'\n');
                line = WaitForRadio(r, o);
                if (!line) break;
            }
            const Applied a = one(line);
            const auto read = ReadBeforeShown(r, a.result);  // a stop ends it after the row
            const Watched watched = read.Ok() ? read.Value() : Watched{};
            const bool recorded = Report(o, a, recording, nullptr, failed, retry);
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
            const AfterResult after = AwaitRemoval(r, o, a, watched);
            if (after == AfterResult::Stopped) break;
            retry = after == AfterResult::Retry;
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

// The one profile named on the command line, read strictly.
Profile ProfileArgument(const Options& o) {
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
    return *profile;
}

// The record is opened, and its header checked (a database reached, its schema made, the right
// to add rows checked), before the radio is touched: a radio is never set up (or checked) that
// could not be recorded. A server that does not answer is no refusal: its rows wait in the spool.
Recording OpenRecord(const Options& o, const Profile& profile, const QStringList& ports) {
    if (o.parser.isSet(o.unitSerial) && (o.parser.isSet(o.repeat) || ports.size() > 1))
        UsageError(
            o.command,
            QStringLiteral("--unit-serial names one radio: not with --repeat or several ports"));
    Recording recording;
    recording.station = StationOf(o.parser.value(o.operatorName), o.parser.value(o.station));
    recording.station.profile = o.parser.positionalArguments().value(0);
    recording.station.profileSha256 = profile.sha256;
    recording.unit = o.parser.value(o.unitSerial);
    if (!o.parser.isSet(o.record)) return recording;
    OpenedStore opened = OpenStore(o.parser.value(o.record), DefaultSpoolPath());
    if (!opened.store) Fail(ExitUsage, opened.error);
    if (!opened.notice.isEmpty())
        Print(stderr, QStringLiteral("radioctl: ") + opened.notice + u'\n');
    recording.store = std::move(opened.store);
    return recording;
}

// One radio, or one after another with --repeat (and --ask).
int EachRadio(Radio& r, const Options& o, const OneRadio& one, Recording& recording) {
    if (o.parser.isSet(o.repeat)) return ApplyEach(r, o, one, recording);
    if (o.parser.isSet(o.ask) && !OperatorReady(r, o, recording))
        Fail(ExitInterrupted, QStringLiteral("interrupted"), Say(Msg::Interrupted));
    const Applied a = one(std::nullopt);
    SlotFailure none;
    return Report(o, a, recording, nullptr, none) ? a.status : ExitUsage;
}

// ---- a station: several ports in one run ---------------------------------------------------

// The ports of the run: each -p, then what --ports matches. A port named twice is refused (a
// slip of the hand); two names of one adapter from the pattern (a hub's links) are served once.
QStringList RunPorts(const Options& o) {
    QStringList ports;
    QSet<QString> devices;
    const auto add = [&](const QString& port, bool named) {
        const QString device = PortDevice(port);
        if (devices.contains(device)) {
            if (named) UsageError(o.command, QStringLiteral("port %1 is given twice").arg(port));
            return;
        }
        devices.insert(device);
        ports << port;
    };
    for (const QString& port : o.parser.values(o.port)) add(port.trimmed(), true);
    if (o.parser.isSet(o.ports)) {
        const QString pattern = o.parser.value(o.ports);
        const QStringList matched = PortsMatching(pattern, TCommSerialPortInfo().Names());
        if (matched.isEmpty()) Fail(ExitUsage, QStringLiteral("no port matches %1").arg(pattern));
        for (const QString& port : matched) add(port, false);
    }
    if (ports.isEmpty()) add(PortFromEnvironment(), true);  // neither -p nor --ports
    if (ports.size() > 1 && o.parser.isSet(o.ask))
        Fail(ExitUsage, QStringLiteral("usage"), Say(Msg::AskOnePort));
    return ports;
}

StationJob JobOf(const Options& o, StationJob::Verb verb, const RadioSettings& settings,
                 const std::optional<QList<PackedPair>>& pairs) {
    StationJob job;
    job.verb = verb;
    job.settings = settings;
    job.pairs = pairs;
    job.detect = o.parser.isSet(o.detect);
    job.line = o.line;
    job.timeoutMs = o.timeoutMs;
    job.paceMs = o.paceMs;
    job.repeat = o.parser.isSet(o.repeat);
    return job;
}

// What a slot is doing, as its line says it.
QString StateText(const SlotEvent& e, const QString& reason) {
    switch (e.state) {
        case SlotState::Working: {
            const Progress& p = e.progress;
            const Msg step = p.step == Progress::Step::Reading   ? Msg::Reading
                             : p.step == Progress::Step::Writing ? Msg::Writing
                                                                 : Msg::Verifying;
            if (p.step == Progress::Step::Idle || p.step == Progress::Step::Scanning)
                return Text(Msg::SlotWorking);
            return Text(Msg::SlotWorking) + QStringLiteral(", ") + Text(step).arg(p.n).arg(p.of);
        }
        case SlotState::Passed:
            return Text(Msg::Pass);
        case SlotState::Failed:
            return Text(Msg::Fail) + QStringLiteral(": ") + reason;
        case SlotState::Ended:
            return Text(Msg::SlotEnded);
        default:
            return Text(Msg::SlotWaiting);
    }
}

QString TotalsText(const SlotCounts& c) {
    return Text(Msg::Totals).arg(c.radios).arg(c.passed).arg(c.Failed());
}

// The worse of two statuses of a station: a row not written, then a stop in the middle of a
// radio, then a port that could not be opened, then a failed radio.
int Worse(int a, int b) {
    const auto rank = [](int status) {
        return QList<int>{ExitOk, ExitFailed, ExitPort, ExitInterrupted, ExitUsage}.indexOf(status);
    };
    return rank(a) >= rank(b) ? a : b;
}

// Runs the station until every slot has ended; Ctrl+C (the program's stop) stops it.
void RunToTheEnd(StationRun& run) {
    QEventLoop loop;
    QObject::connect(&run, &StationRun::Finished, &loop, &QEventLoop::quit);
    StopRequest& stop = StopRequest::Instance();
    QObject::connect(&stop, &StopRequest::Requested_, &run, &StationRun::Stop);
    run.Start();
    if (stop.Requested()) run.Stop();
    loop.exec();
}

void PrintTotals(const StationRun& run) {
    QString totals;
    for (int slot = 0; slot < run.SlotCount(); ++slot)
        totals += run.Port(slot) + QStringLiteral(": ") + TotalsText(run.Counts(slot)) + u'\n';
    Print(stderr, totals + TotalsText(run.Totals()) + u'\n');
}

// One radio's row and result worded (AppliedOf, CheckedOf).
using WordResult = std::function<Applied(const SlotResult&)>;

// Every port at once until Ctrl+C (or, without --repeat, one radio each): one line per slot on
// a terminal, kept in place, the result lines above it; plain result lines otherwise. The
// totals of each slot and of all at the end. Status 0 only when every radio passed.
int RunStation(const Options& o, const StationJob& job, const QStringList& ports,
               Recording& recording, const WordResult& word) {
    StationRun run(job, ports);
    std::unique_ptr<StationBoard> board;
    if (IsTerminal(stdout) && !o.parser.isSet(o.json))
        board = std::make_unique<StationBoard>(int(ports.size()), Print);
    const int width = int(std::max_element(ports.begin(), ports.end(), [](auto& a, auto& b) {
                              return a.size() < b.size();
                          })->size());
    QStringList reasons(ports.size());
    std::vector<SlotFailure> failed(size_t(ports.size()));
    int status = ExitOk;
    run.SetRecorder([&](const SlotResult& result) {
        const Applied a = word(result);
        reasons[result.slot] = a.shownReason;
        const bool recorded =
            Report(o, a, recording, board.get(), failed[size_t(result.slot)], result.retry);
        status = Worse(status, recorded ? a.status : int(ExitUsage));
        return recorded;
    });
    QObject::connect(&run, &StationRun::SlotChanged, &run, [&](const SlotEvent& e) {
        if (board)
            board->SetLine(e.slot, QStringLiteral("%1  %2  %3")
                                       .arg(e.port, -width)
                                       .arg(TotalsText(e.counts), StateText(e, reasons[e.slot])));
    });
    RunToTheEnd(run);
    if (board) board->Finish();
    PrintTotals(run);
    return status;
}

int Apply(Options& o) {
    const Profile profile = ProfileArgument(o);
    std::optional<QList<PackedPair>> pairs;
    if (profile.table) pairs = PackedTable(*profile.table);
    o.profileLine = profile.settings.serial;
    const QStringList ports = RunPorts(o);
    Recording recording = OpenRecord(o, profile, ports);
    if (ports.size() > 1)
        return RunStation(o, JobOf(o, StationJob::Verb::Apply, profile.settings, pairs), ports,
                          recording, [&](const SlotResult& result) {
                              return AppliedOf(o, result.port, profile.settings, result.applied);
                          });
    Radio r(ports.first(), o.timeoutMs, o.paceMs);
    return EachRadio(
        r, o,
        [&](std::optional<LineSettings> found) { return ApplyOne(r, o, profile, pairs, found); },
        recording);
}

// ---- check and export --------------------------------------------------------------------

// The differences as they are printed and recorded: one said line each.
QList<Said> DifferenceLines(const CheckResult& c) {
    QList<Said> lines;
    for (const Difference& d : c.differences)
        lines << Say(Msg::CheckDiffers).arg(d.field, d.profile, d.radio);
    return lines;
}

// The differences and what was not checked, before the result line.
void PrintDifferences(const CheckResult& c) {
    QString text;
    for (const Said& line : DifferenceLines(c)) text += line.shown + u'\n';
    if (!c.notChecked.isEmpty())
        text += Text(Msg::NotChecked).arg(c.notChecked.join(QStringLiteral(", "))) + u'\n';
    Print(stdout, text);
}

QJsonObject CheckJson(const Applied& a, const CheckResult& c) {
    QJsonObject json;
    for (const char* key : {"time", "port", "line", "table", "reason-code", "reason"})
        if (!a.values.value(key).isEmpty()) json.insert(QLatin1String(key), a.values[key]);
    json.insert("result", a.status == ExitOk ? "pass" : "fail");
    json.insert("asks-repeated", c.asksRepeated);
    QJsonArray differences;
    for (const Difference& d : c.differences)
        differences.append(
            QJsonObject{{"field", d.field}, {"profile", d.profile}, {"radio", d.radio}});
    json.insert("differences", differences);
    json.insert("not-checked", QJsonArray::fromStringList(c.notChecked));
    return json;
}

// A check's row and result worded. The row is of its own kind: its result says check-pass or
// check-fail, its reason the differences.
Applied CheckedOf(const Options& o, const QString& port, const CheckJob& job,
                  const CheckResult& c) {
    Applied a;
    a.result = AsApplied(c);
    a.elapsedMs = c.elapsedMs;
    if (c.failure) {
        const Failure f = Worded(o, *c.failure);
        a.status = f.status;
        a.values["reason-code"] = f.code;
        a.values["reason"] = QString(f.message.english).replace(u'\n', QStringLiteral("; "));
        a.shownReason = QString(f.message.shown).replace(u'\n', QStringLiteral("; "));
    } else if (!c.differences.isEmpty()) {
        QStringList english;
        for (const Said& line : DifferenceLines(c)) english << line.english;
        a.status = ExitFailed;
        a.values["reason-code"] = ReasonCode(FailureKind::Mismatch);
        a.values["reason"] = english.join(QStringLiteral("; "));
        a.shownReason = Text(Msg::Differences).arg(c.differences.size());
    }
    a.values["result"] =
        a.status == ExitOk ? QStringLiteral("check-pass") : QStringLiteral("check-fail");
    a.values["time"] = c.time;
    a.values["port"] = port;
    if (c.line) a.values["line"] = c.line->Text();
    if (job.pairs && !c.failure) a.values["table"] = QStringLiteral("%1 checked").arg(kChannels);
    a.values["asks-repeated"] = QString::number(c.asksRepeated);
    a.json = CheckJson(a, c);
    return a;
}

// One radio's check: read, compared, its differences printed, its row and result worded.
Applied CheckOne(Radio& r, const Options& o, const CheckJob& job) {
    CheckResult c;
    {
        ProgressLine progress;
        c = Check(r, job, progress.Fn());
    }
    const Applied a = CheckedOf(o, r.PortName(), job, c);
    if (!o.parser.isSet(o.json)) PrintDifferences(c);  // the JSON object carries them itself
    return a;
}

int CheckCommand(Options& o) {
    const Profile profile = ProfileArgument(o);
    CheckJob job{profile.settings,
                 std::nullopt,
                 {std::nullopt, o.parser.isSet(o.detect), o.line, profile.settings.serial}};
    o.profileLine = profile.settings.serial;
    if (profile.table) job.pairs = PackedTable(*profile.table);
    const QStringList ports = RunPorts(o);
    Recording recording = OpenRecord(o, profile, ports);
    if (ports.size() > 1)
        return RunStation(o, JobOf(o, StationJob::Verb::Check, job.settings, job.pairs), ports,
                          recording, [&](const SlotResult& result) {
                              return CheckedOf(o, result.port, job, result.checked);
                          });
    Radio r(ports.first(), o.timeoutMs, o.paceMs);
    return EachRadio(
        r, o,
        [&](std::optional<LineSettings> found) {
            CheckJob one = job;
            one.find.found = found;
            return CheckOne(r, o, one);
        },
        recording);
}

int ExportCommand(Options& o) {
    if (!o.parser.isSet(o.profileOut) || o.parser.value(o.profileOut).isEmpty())
        UsageError(o.command, QStringLiteral("-o/--output is required"));
    const QString file = o.parser.value(o.profileOut);
    Radio r(PortName(o), o.timeoutMs, o.paceMs);
    const Outcome<RadioReadout> read = [&] {
        ProgressLine progress;
        return ReadRadio(r, {std::nullopt, o.parser.isSet(o.detect), o.line, std::nullopt}, true,
                         progress.Fn());
    }();
    r.Session().Close();
    const RadioReadout state = Take(o, read);
    QByteArray bytes;
    try {
        bytes = ProfileBytes(state);
    } catch (const Exception& e) {
        Fail(ExitUsage, QStringLiteral("file"), Phrase(e.Message()));
    }
    const CheckedFileSave saved = ReplaceCheckedFile(file, bytes);
    if (!saved.saved) {
        const QString why = saved.cause.isEmpty() ? QString() : QStringLiteral(": ") + saved.cause;
        Fail(ExitUsage, QStringLiteral("file"),
             Phrase(QStringLiteral("Unable to write to %1%2").arg(file, why)));
    }
    Result result(o.parser.isSet(o.json));
    result.Add("saved", file, file);
    result.Add("channel", int(state.channel), QString::number(state.channel));
    result.Add("power", int(state.power), PowerText(state.power));
    result.Add("air-rate", state.airRate, QString::number(state.airRate));
    result.Add("serial", SerialText(state.line), SerialText(state.line));
    result.Print();
    return ExitOk;
}

// ---- the radio's tests --------------------------------------------------------------------

// --for of option: 0 when it is not given.
int ForSeconds(const Options& o, const QCommandLineOption& option) {
    if (!o.parser.isSet(option)) return 0;
    const auto seconds = ParseSeconds(o.parser.value(option));
    if (!seconds)
        UsageError(o.command, QStringLiteral("bad --for: %1").arg(o.parser.value(option)));
    return *seconds;
}

// Without --for, Ctrl+C is the way to end the watch and no failure.
int RssiCommand(Options& o) {
    const int seconds = ForSeconds(o, o.rssiFor);
    Radio r(PortName(o), o.timeoutMs);
    const SignalWatch watch = WatchSignal(r, o.line, seconds, o.parser.isSet(o.json), Print);
    const Done& f = watch.failure;
    if (f && !(f->kind == FailureKind::Interrupted && seconds == 0)) Take(o, f);
    if (watch.count == 0)
        Fail(ExitFailed, QStringLiteral("no-signal"),
             Say(Msg::NoSignal).arg(o.command, r.PortName()).arg(watch.seconds));
    return ExitOk;
}

int CarrierCommand(Options& o) {
    if (!o.parser.isSet(o.carrierFor)) UsageError(o.command, QStringLiteral("--for is required"));
    const int seconds = ForSeconds(o, o.carrierFor);
    if (seconds > MaxCarrierSeconds)
        UsageError(o.command, QStringLiteral("the carrier test runs at most 60 s: --for %1")
                                  .arg(o.parser.value(o.carrierFor)));
    Radio r(PortName(o), o.timeoutMs);
    Take(o, TransmitCarrier(r, o.line, seconds, o.parser.isSet(o.json), Print));
    return ExitOk;
}

void NoOptions(Options&) {}

void AddStationOptions(Options& o) {
    o.parser.addOptions(
        {o.detect, o.record, o.repeat, o.ask, o.unitSerial, o.operatorName, o.station, o.onResult});
}

// Ctrl+C or SIGTERM ends the query (between its rows) with status 130; one a database holds
// up ends with the process.
int RecordsCommand(Options& o) {
    const QCommandLineParser& p = o.parser;
    RecordsRequest request{p.value(o.recordsStore), p.value(o.unit),
                           p.isSet(o.yield),        p.isSet(o.exportRecords),
                           p.isSet(o.flush),        p.value(o.from),
                           p.value(o.to),           p.isSet(o.json),
                           DefaultSpoolPath(),      {}};
    const RecordsAnswer answer = RunRecordsStoppable(std::move(request));
    const Failure interrupted{ExitInterrupted, Say(Msg::Interrupted), "interrupted"};
    if (answer.abandoned) {
        PrintFailure(interrupted, p.isSet(o.json));
        std::_Exit(ExitInterrupted);  // the query's thread is still in the database's hands
    }
    if (answer.status == ExitInterrupted) throw interrupted;
    if (answer.status == ExitUsage) UsageError(o.command, answer.err);
    if (!answer.err.isEmpty()) Print(stderr, QStringLiteral("radioctl: ") + answer.err + u'\n');
    Print(stdout, answer.out);
    return answer.status;
}

const QList<CommandInfo>& Commands() {
    static const QList<CommandInfo> commands = {
        {"ports", Msg::SumPorts, "", false, false, NoOptions},
        {"detect", Msg::SumDetect, "", true, false, NoOptions},
        {"get", Msg::SumGet, "[channel|power|air-rate|all]...", true, false, NoOptions},
        {"set", Msg::SumSet,
         "channel=N power=1..4 air-rate=RATE mode=transparent|frame-head frame-head=HH "
         "serial=RATE,PARITY",
         true, false, NoOptions},
        {"read-table", Msg::SumReadTable, "", true, false,
         [](Options& o) { o.parser.addOption(o.output); }},
        {"write-table", Msg::SumWriteTable, "FILE", true, false,
         [](Options& o) { o.parser.addOption(o.verify); }},
        {"apply", Msg::SumApply, "PROFILE", true, true, AddStationOptions},
        {"check", Msg::SumCheck, "PROFILE", true, true, AddStationOptions},
        {"export", Msg::SumExport, "", true, false,
         [](Options& o) {
             o.parser.addOptions({o.profileOut, o.detect});
         }},
        {"records", Msg::SumRecords, "", false, false,
         [](Options& o) {
             o.parser.addOptions(
                 {o.recordsStore, o.unit, o.yield, o.exportRecords, o.from, o.to, o.flush});
         }},
        {"rssi", Msg::SumRssi, "", true, false, [](Options& o) { o.parser.addOption(o.rssiFor); }},
        {"carrier", Msg::SumCarrier, "", true, false,
         [](Options& o) { o.parser.addOption(o.carrierFor); }, Msg::CarrierWarning},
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
    if (name == "check") return CheckCommand(o);
    if (name == "export") return ExportCommand(o);
    if (name == "records") return RecordsCommand(o);
    if (name == "rssi") return RssiCommand(o);
    if (name == "carrier") return CarrierCommand(o);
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
        std::optional<SessionTrace> trace;
        if (info->radio && o.parser.isSet(o.trace)) trace.emplace(TraceLine);
        return RunCommand(*info, o);
    } catch (const Failure& f) {
        PrintFailure(f, json);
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
