#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The links under which simulated radios publish their pseudo-terminals, and when one may be
// trusted. The folder may sit under the shared /tmp, so a link counts only when
//  - the folder and its parent are real directories of this user, private (mode 0700),
//  - the link is this user's and points at /dev/pts/N, a pseudo-terminal of this user,
//  - that terminal came into being before the link did: a terminal number that a killed
//    simulator left behind and that another program of this user received later is newer
//    than the link (another user's program is caught by the owner),
//  - its name is not that of a system port (a node in /dev, or ttyS0-ttyS3), so a link never
//    stands in for a real port, and it is not hidden (a leading dot).
// Everything is checked again when a port is opened. Linux only; elsewhere there are none.
namespace SimulatedPorts {

// What a trusted link names.
struct Terminal {
    QString name;            // the link's file name, the port name shown
    QString device;          // /dev/pts/N
    quint64 deviceId = 0;    // the terminal's device number
    qint64 linkSeconds = 0;  // when the link was made
    qint64 linkNanoseconds = 0;
};

// The folder's path: $XDG_RUNTIME_DIR/radiosetup/ports, else /tmp/radiosetup-<uid>/ports.
QString Folder();
// Whether the folder may be trusted; *why tells why not (missing, foreign, not private).
bool FolderTrusted(QString* why = nullptr);
// The trusted links, in directory order; none when the folder is not trusted.
QList<Terminal> List();
// The trusted link of that name.
std::optional<Terminal> Find(const QString& name);
// Whether fd, just opened on terminal.device, is still that terminal as listed.
bool StillTrusted(const Terminal& terminal, int fd);
// A name a link may not take: a node in /dev, or one of the platform's fallback port names.
bool IsSystemPortName(const QString& name);

}  // namespace SimulatedPorts
