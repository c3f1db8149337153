#include <QApplication>
#include <QMessageBox>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "app/commandline.h"
#include "app/mainwindow.h"
#include "app/remembered.h"
#include "platform/errors.h"

namespace {
// With RADIOSETUP_EXIT_AFTER_SHOW set, the program prints "shown <monotonic clock in ns>" once
// the window's first paint is done, and quits: the benchmark times start-up with it.
class ExitAfterFirstPaint : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || painted_) return false;
        painted_ = true;
        QTimer::singleShot(0, [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("shown %lld\n",
                        static_cast<long long>(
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
    if (const int status = HandleCommandLine(argc, argv); status >= 0) return status;
    QApplication app(argc, argv);
    // The user's settings file (the folder file dialogs open in) is radiosetup/radiosetup.conf
    // in the user's configuration folder.
    QApplication::setOrganizationName(QStringLiteral("radiosetup"));
    QApplication::setApplicationName(QStringLiteral("radiosetup"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.radiosetup.RadioSetup"));
    // Qt paints large fills on threads of the global pool, one per core by default; a window
    // this small gains nothing from more than two, and each thread costs its own stack and
    // memory arena (about 50 kB resident at start-up).
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    try {
        TForm1 form;
        RememberedSettings remembered(form);  // after the window's own start-up
        ExitAfterFirstPaint exitAfterShow;
        if (qEnvironmentVariableIsSet("RADIOSETUP_EXIT_AFTER_SHOW"))
            form.installEventFilter(&exitAfterShow);
        form.show();
        app.exec();
    } catch (const std::exception& e) {
        // An error that escapes start-up is shown and ends the program.
        QMessageBox::critical(nullptr, QString(), QString::fromUtf8(e.what()));
    }
    return 0;
}
