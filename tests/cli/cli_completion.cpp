// radioctl's completion in bash, zsh and fish as the package installs it: each shell runs the
// script itself (bash's completion function with COMP_WORDS and COMP_CWORD, zsh at a real
// prompt on a pseudo-terminal with Tab typed, fish's own "complete -C"), and what it offers is
// held against what radioctl's help lists and what "radioctl ports" prints.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "tests/cli_fixture.h"

namespace {

const QString kScripts = COMPLETION_DIR;
const QStringList kShells{"bash", "zsh", "fish"};

// zsh at an interactive prompt on a pseudo-terminal (zpty): the line typed, then Tab; every
// match a completion function adds is printed, as "<m>" and the match. $1 the folder of
// _radioctl, $2 the line.
const char* kZshDriver = R"zsh(
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PROMPT=''; fpath=($1 \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'compadd() { local -a m; builtin compadd -O m "$@"; print -rl -- "<m>"${^m}; builtin compadd "$@" }'
zpty -w z 'zstyle ":completion:*" menu no; setopt nolistambiguous; print "<ready>"'
zpty -r z line '*<ready>*'
zpty -w -n z "$2"$'\t'
zpty -w z $'\C-u'"print '<do''ne>'"
while zpty -r z line; do
  [[ $line == *'<done>'* ]] && break
  line=${${line//$'\r'}//$'\n'}
  [[ $line == *'<m>'* ]] && print -r -- "${line##*<m>}"
done
zpty -d z
)zsh";

// The options a help text lists: "  -p, --port <port>  ..." gives -p and --port.
QStringList HelpOptions(const QString& help) {
    static const QRegularExpression option(R"(^  (-\w)?(?:, )?(--[\w-]+)?)");
    QStringList options;
    for (const QString& line : help.split('\n')) {
        const auto m = option.match(line);
        for (int i : {1, 2})
            if (!m.captured(i).isEmpty()) options << m.captured(i);
    }
    return options;
}

// The commands of radioctl --help: the lines between "Commands:" and the blank line after.
QStringList HelpCommands(const QString& help) {
    QStringList commands;
    const QString list = help.section("Commands:\n", 1).section("\n\n", 0, 0);
    for (const QString& line : list.split('\n', Qt::SkipEmptyParts))
        commands << line.trimmed().section(' ', 0, 0);
    return commands;
}

// The words as bash hands them to a completion function: "=" is one of its word breaks, so
// "mode=f" is the three words "mode", "=" and "f".
QStringList BashWords(const QStringList& words) {
    QStringList split;
    for (const QString& word : words) {
        const QStringList parts = word.split('=');
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0) split << "=";
            if (!parts[i].isEmpty() || i == 0) split << parts[i];
        }
    }
    return split;
}

QStringList Sorted(QStringList words) {
    for (QString& w : words)
        if (w.size() > 1 && w.endsWith('/')) w.chop(1);  // a folder, as fish marks it
    words.removeAll(QString());
    words.sort();
    words.removeDuplicates();
    return words;
}

}  // namespace

class CliCompletionTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void optionsOfEachCommand_data();
    void optionsOfEachCommand();
    void commandsOffered_data();
    void commandsOffered();
    void valuesOffered_data();
    void valuesOffered();
    void portsOffered_data();
    void portsOffered();

  private:
    // What the shell offers for the words on the line, the last one being completed.
    QStringList Offered(const QString& shell, const QStringList& words);
    void SkipWithoutShell(const QString& shell);

    QTemporaryDir runtime_;
    QTemporaryDir files_;
    SimProcess sim_;
};

void CliCompletionTest::initTestCase() {
    QVERIFY(runtime_.isValid() && files_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    // "radioctl" at the prompt is this build's: the scripts run it for the port names.
    const QString bin = QFileInfo(RADIOCTL_PATH).absolutePath();
    qputenv("PATH", (bin + ':' + qEnvironmentVariable("PATH")).toLocal8Bit());
    for (const char* name : {"a.ini", "B.INI", "c.txt"}) {
        QFile file(files_.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(files_.path()).mkdir("sub"));
    QVERIFY(sim_.Start(QStringLiteral("ttySIMq%1").arg(QCoreApplication::applicationPid())));
}

void CliCompletionTest::SkipWithoutShell(const QString& shell) {
    if (QStandardPaths::findExecutable(shell).isEmpty())
        QSKIP(qPrintable(shell + " is not installed (scripts/setup.sh installs it)"));
}

QStringList CliCompletionTest::Offered(const QString& shell, const QStringList& words) {
    QProcess p;
    p.setWorkingDirectory(files_.path());
    const QString line = words.join(' ');
    if (shell == "bash")
        p.start("bash", QStringList{"--norc", "--noprofile", "-c",
                                    "source \"$1\"; shift; COMP_WORDS=(\"$@\"); "
                                    "COMP_CWORD=$(($# - 1)); _radioctl; "
                                    "printf '%s\\n' \"${COMPREPLY[@]}\"",
                                    "bash", kScripts + "/radioctl.bash"} +
                            BashWords(words));
    else if (shell == "zsh")
        p.start("zsh", {"-f", "-c", kZshDriver, "zsh", kScripts, line});
    else
        p.start("fish", {"--no-config", "-c",
                         "source $argv[1]; complete -C\"$argv[2]\" | string split -f1 \\t",
                         kScripts + "/radioctl.fish", line});
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {"(" + shell + " did not finish)"};
    }
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (!err.isEmpty()) return {"(" + shell + ": " + err + ")"};
    QStringList offered = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    // After "key=" fish offers the whole word, bash and zsh what follows the "=".
    const QString key = words.last().section('=', 0, 0) + '=';
    if (shell == "fish" && words.last().contains('='))
        for (QString& word : offered)
            if (word.startsWith(key)) word.remove(0, key.size());
    return Sorted(offered);
}

void CliCompletionTest::optionsOfEachCommand_data() {
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("options");
    const CtlResult main = RunCtl({"--help"});
    QCOMPARE(main.status, 0);
    const QStringList commands = HelpCommands(main.out);
    QVERIFY2(commands.size() >= 9, qPrintable(main.out));
    for (const QString& shell : kShells) {
        QTest::addRow("%s, no command", qPrintable(shell))
            << shell << QString() << Sorted(HelpOptions(main.out.section("Options:", 1)));
        for (const QString& command : commands) {
            const CtlResult help = RunCtl({command, "--help"});
            QCOMPARE(help.status, 0);
            QTest::addRow("%s, %s", qPrintable(shell), qPrintable(command))
                << shell << command << Sorted(HelpOptions(help.out));
        }
    }
}

// After "-", each command offers exactly the options its --help lists: none missing, none of
// another command's.
void CliCompletionTest::optionsOfEachCommand() {
    QFETCH(QString, shell);
    QFETCH(QString, command);
    QFETCH(QStringList, options);
    SkipWithoutShell(shell);
    QVERIFY(options.contains("--help"));
    QStringList words{"radioctl"};
    if (!command.isEmpty()) words << command;
    QCOMPARE(Offered(shell, words << "-"), options);
}

void CliCompletionTest::commandsOffered_data() {
    QTest::addColumn<QString>("shell");
    for (const QString& shell : kShells) QTest::newRow(qPrintable(shell)) << shell;
}

// The first word: every command of radioctl --help (and "help"), and after "a" only apply.
void CliCompletionTest::commandsOffered() {
    QFETCH(QString, shell);
    SkipWithoutShell(shell);
    const QString help = RunCtl({"--help"}).out;
    QStringList commands = HelpCommands(help);
    QStringList offered = Offered(shell, {"radioctl", ""});
    for (const QString& option : HelpOptions(help.section("Options:", 1)))
        offered.removeAll(option);  // bash offers them with the commands
    QCOMPARE(offered, Sorted(commands << "help"));
    QCOMPARE(Offered(shell, {"radioctl", "a"}), QStringList{"apply"});
}

void CliCompletionTest::valuesOffered_data() {
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("offered");
    const QStringList rates{"1200", "19200", "2400", "38400", "4800", "9600"};
    for (const QString& shell : kShells) {
        auto row = [&](const char* name, const QStringList& words, const QStringList& offered) {
            QTest::addRow("%s, %s", qPrintable(shell), name) << shell << words << offered;
        };
        row("bit rate", {"radioctl", "get", "-b", ""}, rates);
        row("--baud 19", {"radioctl", "detect", "--baud", "19"}, {"19200"});
        row("parity", {"radioctl", "set", "--parity", ""}, {"even", "none", "odd"});
        row("get", {"radioctl", "get", "-p", "x", ""}, {"air-rate", "all", "channel", "power"});
        row("set", {"radioctl", "set", "p"}, {"power="});
        // After "key=", the values that setting takes, never the keys again.
        row("set mode=f", {"radioctl", "set", "mode=f"}, {"frame-head"});
        row("set mode=", {"radioctl", "set", "-p", "x", "mode="}, {"frame-head", "transparent"});
        row("set power=1", {"radioctl", "set", "power=1"}, {"1", "10DB", "15DB"});
        row("set serial=96", {"radioctl", "set", "serial=96"},
            {"9600,even", "9600,none", "9600,odd"});
        row("set channel=", {"radioctl", "set", "channel="}, {});
        row("profile", {"radioctl", "apply", ""}, {"B.INI", "a.ini", "sub"});
        row("table file", {"radioctl", "write-table", "--verify", ""}, {"B.INI", "a.ini", "sub"});
        row("export -o", {"radioctl", "export", "-o", ""}, {"B.INI", "a.ini", "sub"});
        // Where no file has the ending, any file.
        row("profile not .ini", {"radioctl", "check", "c"}, {"c.txt"});
        row("record", {"radioctl", "apply", "--record", ""}, {"B.INI", "a.ini", "c.txt", "sub"});
    }
}

// Option values, command arguments and files, each shell the same.
void CliCompletionTest::valuesOffered() {
    QFETCH(QString, shell);
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    SkipWithoutShell(shell);
    QCOMPARE(Offered(shell, words), offered);
}

void CliCompletionTest::portsOffered_data() {
    commandsOffered_data();
}

// After -p: the names "radioctl ports" lists, the simulated radio among them.
void CliCompletionTest::portsOffered() {
    QFETCH(QString, shell);
    SkipWithoutShell(shell);
    const CtlResult ports = RunCtl({"ports"});
    QCOMPARE(ports.status, 0);
    QStringList names;
    for (const QString& line : ports.out.split('\n', Qt::SkipEmptyParts))
        names << line.section('\t', 0, 0);
    QVERIFY2(names.contains(sim_.Name()), qPrintable(ports.out));
    QCOMPARE(Offered(shell, {"radioctl", "get", "-p", ""}), Sorted(names));
    QCOMPARE(Offered(shell, {"radioctl", "apply", "--port", sim_.Name().left(6)}),
             Sorted(names.filter(QRegularExpression("^" + sim_.Name().left(6)))));
}

QTEST_GUILESS_MAIN(CliCompletionTest)
#include "cli_completion.moc"
