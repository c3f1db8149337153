#pragma once

#include <QIcon>

// The tool's own icon, drawn from the SVG that the package installs for the desktop, at each
// size when it is first asked for. A null icon (Qt's own is shown then) only if the SVG cannot
// be read.
QIcon RadioSetupIcon();
