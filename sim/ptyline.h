#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

#include "sim/radiostate.h"

class QSocketNotifier;

// The line settings the tool has put on the pseudo-terminal, as far as the terminal shows them.
// A Linux pseudo-terminal keeps the bit rate and the odd-parity flag but always clears the
// parity-enable flag, so even parity and no parity look alike unless the tool also asks for
// input parity checking (INPCK): that case reads NoneOrEven.
struct LineReading {
    enum class Parity { None, Odd, Even, NoneOrEven };
    int baud = 0;  // 0 when the terminal's rate is not one of the standard rates
    Parity parity = Parity::None;

    QString Text() const;  // "19200 odd", "9600 none/even"
};

// The radio's end of a pseudo-terminal. The controlling side is read without blocking through
// a socket notifier; one descriptor of the other side is held open (never read) so the
// controlling side keeps working while the tool has the port closed. Whenever another process
// opens the port, bytes it could not yet read are dropped, as a real port starts empty.
class PtyLine : public QObject {
    Q_OBJECT
  public:
    explicit PtyLine(QObject* parent = nullptr);
    ~PtyLine() override;

    // A new pseudo-terminal, its other side raw at the given bit rate. False with ErrorString().
    bool Open(int baud);
    void Close();
    bool IsOpen() const { return master_ >= 0; }
    QString SlavePath() const { return slavePath_; }
    QString ErrorString() const { return error_; }

    // One write of all the bytes; false when the line is closed or did not take all of them.
    bool Write(const QByteArray& bytes);
    LineReading Settings() const;

  signals:
    // Bytes from the tool, with the line's settings when they were read.
    void BytesArrived(const QByteArray& bytes, const LineReading& line);
    // Another process opened the port.
    void PortOpened();
    // The controlling side failed; the line is closed.
    void Failed(const QString& cause);

  private:
    void OnReadable();
    void OnOpenWatch();
    bool Fail(const QString& what);

    int master_ = -1;
    int heldSlave_ = -1;
    int watch_ = -1;  // inotify descriptor (Linux), watching opens of the port
    QString slavePath_;
    QString error_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> watchNotifier_;
};

// The link under which the tool finds a simulated radio: SimulatedPortDir()/name.
namespace PortLink {
QString Path(const QString& name);
bool IsValidName(const QString& name);  // not empty, no slash, not hidden
// Creates the directory (mode 0700) when missing, refuses one that is not private, and points
// the link at target, replacing a link of the same name. A system port's name (ttyS0) is
// refused. False with a cause in *error.
bool Publish(const QString& name, const QString& target, QString* error);
// Removes the link, but only while it still points at target.
void Remove(const QString& name, const QString& target);
}  // namespace PortLink
