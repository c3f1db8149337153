/*
 * Sets up a throwaway database server, starts and stops it, and runs SQL against it. Start must
 * succeed before anything else is used: it finds the binaries, settles which user to run as,
 * prepares the folder, creates the cluster and launches it. The server's own commands go through
 * RunAsServer, which puts the prefix in asUser_ in front, while Sql runs psql as the calling user
 * and logs in by password. The text of the latest failure collects in log_, and started_ tells the
 * destructor whether there is a server to stop.
 */
#pragma once

// A PostgreSQL server of the test's own: Debian's binaries, a cluster made with initdb in a
// temporary folder, listening on a unix socket in that folder only (no TCP), a login with a
// password (scram), stopped and removed at the end. The server refuses to run as root, so as
// root it runs as uid 65534 through setpriv or runuser (scratchfiles.h), which owns its folders.

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/scratchfiles.h"

class PostgresServer {
  public:
    static constexpr const char* kUser = "radio";
    // Start puts this between single quotes in a shell command, so it must not contain a single
    // quote.
    static constexpr const char* kPassword = "bench-secret-7";
    static constexpr const char* kDatabase = "postgres";

    // Runs before the members are destroyed, so the server is down before folder_ deletes its
    // files.
    ~PostgresServer() {
        if (started_) Stop();
    }

    // False with *error when this machine cannot run one (no binaries, no other user).
    bool Start(QString* error) {
        bin_ = BinFolder();
        if (bin_.isEmpty()) return Failed(error, "no /usr/lib/postgresql/*/bin/initdb");
        if (::geteuid() == 0) {
            asUser_ = AsOtherUser();
            if (asUser_.isEmpty()) return Failed(error, "no other user to run the server as");
        }
        if (!folder_.isValid()) return Failed(error, "no temporary folder");
        // Mode 0701: others can pass through to a path they know, such as the socket, but cannot
        // list the folder.
        QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ExeOther);
        // Without this the server's user could not create anything in a folder that root made.
        if (::geteuid() == 0 &&
            ::chown(folder_.path().toLocal8Bit().constData(), 65534, 65534) != 0)
            return Failed(error, "cannot give the folder to uid 65534");
        const QString pwfile = folder_.filePath("pw");
        // Written by the server's user, so that initdb, running as that user, can read it.
        // QString::arg replaces only numbered markers and leaves printf's %s alone.
        if (!RunAsServer({"sh", "-c", QString("printf %s '%1' > '%2'").arg(kPassword, pwfile)}))
            return Failed(error, "cannot write the password file");
        if (!RunAsServer({bin_ + "/initdb", "-D", Data(), "-U", kUser, "--pwfile", pwfile,
                          "--auth-local=scram-sha-256", "--auth-host=reject", "-E", "UTF8",
                          "--locale=C", "--no-sync"},
                         &log_))
            return Failed(error, "initdb failed: " + log_);
        started_ = Run(error);
        return started_;
    }

    // Clears started_ first, so the destructor does not stop the server a second time, whatever
    // the result. Fast mode disconnects clients instead of waiting for them.
    bool Stop() {
        started_ = false;
        return RunAsServer(
            {bin_ + "/pg_ctl", "-D", Data(), "-m", "fast", "-w", "-t", "120", "stop"});
    }
    // Only starts, on the data left in the folder, so Stop has to come first.
    bool Restart(QString* error) {
        started_ = Run(error);
        return started_;
    }

    QString SocketFolder() const { return folder_.path(); }
    // postgresql://radio@%2Ftmp%2F...%2F/postgres
    QString Address(const QString& user = kUser) const {
        // All three values go in by one arg call. With chained calls the %2F of the encoded folder
        // would itself be taken for marker %2.
        return QString("postgresql://%1@%2/%3")
            .arg(user, QString::fromLatin1(SocketFolder().toUtf8().toPercentEncoding()), kDatabase);
    }
    // Runs statements as the superuser through psql; false when one fails.
    bool Sql(const QString& statements, QString* out = nullptr,
             const QString& database = kDatabase) {
        QProcess psql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PGPASSWORD", kPassword);
        psql.setProcessEnvironment(env);
        // The options -q, -t and -A leave just the values in the output, and -X ignores the user's
        // own psql settings.
        psql.start(bin_ + "/psql", {"-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-h",
                                    SocketFolder(), "-U", kUser, "-d", database, "-c", statements});
        const bool ok = psql.waitForFinished(120000) && psql.exitStatus() == QProcess::NormalExit &&
                        psql.exitCode() == 0;
        // Filled even when a statement failed; outer blanks and line ends are cut off.
        if (out) *out = QString::fromUtf8(psql.readAllStandardOutput()).trimmed();
        if (!ok) log_ = QString::fromUtf8(psql.readAllStandardError());
        return ok;
    }
    QString Log() const { return log_; }

  private:
    static QString BinFolder() {
        const QDir root("/usr/lib/postgresql");
        QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        // Highest number first, since by name "9" would come after "16". A name such as "9.6" is
        // no integer, counts as 0 and goes last.
        std::sort(versions.begin(), versions.end(),
                  [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        // A version folder without initdb is passed over for the next lower one.
        for (const QString& v : versions)
            if (QFile::exists(root.filePath(v + "/bin/initdb"))) return root.filePath(v + "/bin");
        return {};
    }
    // Lets a caller set the reason and return false in one statement; error must not be null.
    static bool Failed(QString* error, const QString& why) {
        *error = why;
        return false;
    }
    QString Data() const { return folder_.filePath("data"); }

    bool Run(QString* error) {
        // One argument that pg_ctl passes on to the server. Switching fsync off gives up crash
        // safety, which a throwaway cluster does not need.
        const QString options =
            QString("-k %1 -c listen_addresses='' -c fsync=off -c max_connections=60")
                .arg(SocketFolder());
        if (RunAsServer({bin_ + "/pg_ctl", "-D", Data(), "-o", options, "-l",
                         folder_.filePath("server.log"), "-w", "-t", "120", "start"},
                        &log_))
            return true;
        // With -l the server writes its own messages to this file, so pg_ctl's output alone may
        // not tell the reason.
        QFile serverLog(folder_.filePath("server.log"));
        if (serverLog.open(QIODevice::ReadOnly)) log_ += QString::fromUtf8(serverLog.readAll());
        return Failed(error, "the server did not start: " + log_);
    }

    // True only when the command ended normally with code 0 within 180 seconds, which leaves room
    // for pg_ctl's own limit of 120. When not root, asUser_ is empty and the command's first word
    // is the program.
    bool RunAsServer(const QStringList& command, QString* output = nullptr) {
        const QStringList full = asUser_ + command;
        QProcess p;
        p.setWorkingDirectory(folder_.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(full.first(), full.mid(1));
        const bool ok = p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit &&
                        p.exitCode() == 0;
        if (output) *output = QString::fromUtf8(p.readAll());
        return ok;
    }

    // The socket lies in this folder and its full path must fit the system's limit of about a
    // hundred bytes, so the name should stay short.
    QTemporaryDir folder_{QDir::tempPath() + "/rs-pg-XXXXXX"};
    QString bin_;
    QStringList asUser_;
    QString log_;
    bool started_ = false;
};
