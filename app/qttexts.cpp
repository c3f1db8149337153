/*
 * Swaps Qt's translator when the interface language changes, keeping at most one installed and
 * owned here.
 */
#include "app/qttexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include "app/langtable.h"

QtOwnTexts::QtOwnTexts(QString folder) : folder_(std::move(folder)) {}

// English has no file, so this only uninstalls the translator before its memory goes.
QtOwnTexts::~QtOwnTexts() { Apply(LANG_ENGLISH); }

QString QtOwnTexts::DefaultFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool QtOwnTexts::Apply(int lang) {
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    QString file;
    if (lang == LANG_SIMPLIFIED) file = QStringLiteral("qtbase_zh_CN");
    if (lang == LANG_TRADITIONAL) file = QStringLiteral("qtbase_zh_TW");
    if (file.isEmpty()) return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file, folder_)) return false;
    QCoreApplication::installTranslator(translator.get());
    // installTranslator takes no ownership, so the member keeps the object alive.
    translator_ = std::move(translator);
    return true;
}
