#pragma once

#include <QObject>
#include <QTimer>

// Stops the text cursor's blinking once nobody has typed, clicked or moved the focus for a
// while, as GNOME does: the cursor then stays shown, and the application wakes up for nothing
// while a technician leaves the window open on the bench. The next input blinks it again.
// Works application-wide from an event filter on the application object.
class CaretBlinkTimeout : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 10000;  // GNOME's cursor-blink-timeout

    explicit CaretBlinkTimeout(int timeoutMs = kDefaultTimeoutMs, QObject* parent = nullptr);
    ~CaretBlinkTimeout() override;

    bool Blinking() const { return !stopped_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Stop();
    void Resume();

    QTimer idle_;
    int flashTime_ = 0;  // the platform's own blink cycle; 0 when it does not blink at all
    bool stopped_ = false;
};
