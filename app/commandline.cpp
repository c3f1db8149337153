/*
 * Handles the arguments that end the program early, then checks that there is a display to open
 * the window on.
 */
#include "app/commandline.h"

#include <QtGlobal>
#include <cstdio>
#include <cstring>

namespace {

const char kHelp[] =
    "Usage: radiosetup [Qt options]\n"
    "The window of the radio setup tool: open a serial port, find the radio, read and set its\n"
    "settings and its frequency table. It takes no arguments of its own; Qt's options (such as\n"
    "-platform offscreen) are passed on to Qt. For scripts and production lines use radioctl.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n";

// Whole arguments only: "--help=x" does not match.
bool IsOption(const char* arg, const char* shortName, const char* longName) {
    return std::strcmp(arg, shortName) == 0 || std::strcmp(arg, longName) == 0;
}

// Where X11 or Wayland is the only way to a screen, one of them must be there, unless a
// platform is chosen explicitly (-platform or QT_QPA_PLATFORM).
bool DisplayMissing(int argc, char** argv) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    // An explicit platform ends the check, whatever its value, since it may need no display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return false;
    // A variable that is set but empty counts as not set; one with content among the three is
    // enough.
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
           qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return false;
#endif
}

}  // namespace

int HandleCommandLine(int argc, char** argv) {
    // Arguments are taken in order and the first match ends the program: "-v -h" prints only the
    // version. Those unknown here are passed over without an error.
    for (int i = 1; i < argc; ++i) {
        if (IsOption(argv[i], "-h", "--help")) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (IsOption(argv[i], "-v", "--version")) {
            std::printf("radiosetup %s\n", RADIOSETUP_VERSION);
            return 0;
        }
    }
    // Comes after the loop so that help and version also work without a display. The message goes
    // to stderr with status 1, while their output goes to stdout with 0.
    if (DisplayMissing(argc, argv)) {
        std::fputs(
            "radiosetup: no display to open the window on (neither DISPLAY nor "
            "WAYLAND_DISPLAY is set).\nStart it from a desktop session, or under a virtual "
            "display with 'xvfb-run -a radiosetup'.\nFor a terminal, use radioctl.\n",
            stderr);
        return 1;
    }
    return -1;
}
