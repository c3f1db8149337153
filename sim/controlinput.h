#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

// Lines from a descriptor (the program's standard input), read on the event loop. The end of
// input ends the reading and nothing else; so does a terminal that belongs to another job (a
// program started with & reads nothing, rather than being stopped by the terminal).
class ControlInput : public QObject {
    Q_OBJECT
  public:
    explicit ControlInput(int fd, QObject* parent = nullptr);
    ~ControlInput() override;
    bool IsReading() const;

  signals:
    void LineRead(const QString& line);

  private:
    void OnReadable();
    void StopReading();

    int fd_;
    QByteArray pending_;  // the start of a line whose end has not come yet
    std::unique_ptr<QSocketNotifier> notifier_;
};
