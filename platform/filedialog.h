#pragma once

#include <QString>

// Save and open dialogs. Filters are given as "description|pattern|description|pattern".
// An empty result means the user cancelled.
class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    virtual QString SaveFileName(const QString& filter) = 0;
    virtual QString OpenFileName(const QString& filter) = 0;
    // The folder the next dialog opens in; empty: the dialog's own choice.
    virtual void SetStartFolder(const QString&) {}
};
