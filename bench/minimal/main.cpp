// The toolkit's own floor for start-up: a main window with one label, started and timed as the
// real program is (RADIOSETUP_EXIT_AFTER_SHOW: print "shown <monotonic ns>" after the first
// paint, then quit). With --chinese the label is a Chinese caption, so the toolkit finds and
// loads a face for Chinese as well (the default font has no such glyphs): the floor of a window
// that shows Chinese at all.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {
class ExitAfterFirstPaint : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || painted_) return false;
        painted_ = true;
        QTimer::singleShot(0, [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("shown %lld\n", static_cast<long long>(
                                            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
            QApplication::quit();
        });
        return false;
    }

  private:
    bool painted_ = false;
};
}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    const bool chinese = argc > 1 && std::strcmp(argv[1], "--chinese") == 0;
    window.setCentralWidget(
        new QLabel(chinese ? QStringLiteral("串口设置 radiosetup") : QStringLiteral("radiosetup"), &window));
    window.resize(701, 540);  // about the size of the real window
    ExitAfterFirstPaint exitAfterShow;
    window.installEventFilter(&exitAfterShow);
    window.show();
    return app.exec();
}
