#pragma once

#include <QStringList>

// Exit statuses of radioctl.
enum ExitStatus {
    ExitOk = 0,
    ExitFailed = 1,        // the radio did not answer, or a check failed
    ExitUsage = 2,         // wrong usage, or a file that cannot be read or written
    ExitPort = 3,          // the port could not be opened
    ExitInterrupted = 130  // stopped by Ctrl+C (SIGINT) or SIGTERM
};

// Runs radioctl with its command line (the program name first). Output goes to the standard
// output, messages and (on a terminal only) progress to the standard error.
int RunRadioctl(const QStringList& arguments);
