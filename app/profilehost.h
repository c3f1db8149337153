#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "freq/frequencyplan.h"
#include "platform/filedialog.h"
#include "radio/session.h"

// The window's open port, lent to the profile window for one run.
struct PortLoan {
    QString port;
    LineSettings line;
};

// What the radio is known to hold after a run: each value read or confirmed, the line it now
// answers at, and its first tableChannels channel pairs.
struct RadioHolds {
    std::optional<uint8_t> channel;
    std::optional<uint8_t> power;  // level 1..4
    std::optional<int> airRate;
    std::optional<uint8_t> mode;
    std::optional<LineSettings> line;
    FrequencyPlan table;
    int tableChannels = 0;
};

// What the profile window needs of the main window.
class IProfileHost {
  public:
    virtual ~IProfileHost() = default;
    // Takes the open port for a run and disables what sends; none, with *why, when it cannot.
    virtual std::optional<PortLoan> TakePort(QString* why) = 0;
    // Shows what the radio now holds, reopens the port (at the radio's new line settings when
    // they changed) and enables what sends again.
    virtual void GiveBackPort(const PortLoan& loan, const RadioHolds& holds) = 0;
    virtual IFileDialogs& Dialogs() = 0;
};
