// Linked into every test program. Qt's test mode for standard paths keeps what the tests make
// Qt write (the file dialogs' QtProject.conf, caches) under ~/.qttest instead of the user's
// real configuration; it is turned on before main, ahead of anything that reads a path.

#include <QStandardPaths>
#include <QtGlobal>

static void EnableStandardPathsTestMode() {
    QStandardPaths::setTestModeEnabled(true);
}
Q_CONSTRUCTOR_FUNCTION(EnableStandardPathsTestMode)
