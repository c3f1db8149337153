#pragma once

#include <QString>

#include "platform/filedialog.h"

// File dialogs that open in the folder used last, kept between runs in the user's settings
// file (QSettings of the application's organisation and name).
class LastFolderDialogs : public IFileDialogs {
  public:
    static inline const QString SettingsKey = QStringLiteral("dialogs/lastFolder");

    explicit LastFolderDialogs(IFileDialogs& inner) : inner_(inner) {}
    QString SaveFileName(const QString& filter) override;
    QString OpenFileName(const QString& filter) override;

    static QString LastFolder();

  private:
    QString Remember(const QString& file);
    IFileDialogs& inner_;
};
