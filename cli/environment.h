#pragma once

#include <QString>

// The port a radio command uses when no -p is given: RADIOCTL_PORT, trimmed; empty when unset.
QString PortFromEnvironment();
