/*
 * Looks up the default port; blanks alone count as unset.
 */
#include "cli/environment.h"

#include <QtGlobal>

QString PortFromEnvironment() {
    return qEnvironmentVariable("RADIOCTL_PORT").trimmed();
}
