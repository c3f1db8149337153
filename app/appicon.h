#pragma once

#include <QIcon>

// The tool's own icon, drawn from the SVG that the package installs for the desktop, at the
// usual icon sizes. A null icon (Qt's own is shown then) only if the SVG cannot be read.
QIcon RadioSetupIcon();
