// Every test program keeps the user's settings in Qt's test folders (~/.qttest), never in the
// real configuration folder.
#include <QCoreApplication>
#include <QStandardPaths>

static void UseTestSettings() {
    QStandardPaths::setTestModeEnabled(true);
}
Q_COREAPP_STARTUP_FUNCTION(UseTestSettings)
