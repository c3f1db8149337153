#include <QApplication>
#include <QMessageBox>

#include "errors.h"
#include "mainwindow.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("radiosetup"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.radiosetup.RadioSetup"));
    try {
        TForm1 form;
        form.show();
        app.exec();
    } catch (const std::exception& e) {
        // An error that escapes start-up is shown and ends the program.
        QMessageBox::critical(nullptr, QString(), QString::fromUtf8(e.what()));
    }
    return 0;
}
