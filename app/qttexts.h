#pragma once

#include <QString>
#include <QTranslator>
#include <memory>

// Qt's own texts (the buttons of message boxes, the file dialogs, the edits' context menus) in
// the interface language, from the translations Qt ships; none for English. Without those files
// Qt's texts stay English and the window's own captions are not affected.
class QtOwnTexts {
public:
    explicit QtOwnTexts(QString folder = DefaultFolder());
    ~QtOwnTexts();
    // Removes the translator of the previous language and installs the one of lang (an
    // interface language index); true when a translation was found and installed.
    bool Apply(int lang);
    static QString DefaultFolder();

private:
    QString folder_;
    std::unique_ptr<QTranslator> translator_;
};
