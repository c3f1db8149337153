#pragma once

// What radiosetup does before it builds the window: --help and --version print and end the
// program, and without a display it says so instead of letting Qt abort. Returns the exit
// status when the program should end now, -1 to go on.
int HandleCommandLine(int argc, char** argv);
