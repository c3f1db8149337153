/*
 * Wraps other file dialogs so that each opens in the folder of the file chosen last, kept in
 * QSettings.
 */
#include "app/lastfolder.h"

#include <QFileInfo>
#include <QSettings>

QString LastFolderDialogs::LastFolder() {
    return QSettings().value(SettingsKey).toString();
}

QString LastFolderDialogs::SaveFileName(const QString& filter) {
    inner_.SetStartFolder(LastFolder());
    return Remember(inner_.SaveFileName(filter));
}

QString LastFolderDialogs::OpenFileName(const QString& filter) {
    inner_.SetStartFolder(LastFolder());
    return Remember(inner_.OpenFileName(filter));
}

QString LastFolderDialogs::Remember(const QString& file) {
    // An empty name leaves the stored folder as it was.
    if (!file.isEmpty()) QSettings().setValue(SettingsKey, QFileInfo(file).absolutePath());
    return file;
}
