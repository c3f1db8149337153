#include "app/toolmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>

namespace {
QHash<QString, ToolModule::Factory>& Registered() {
    static QHash<QString, ToolModule::Factory> factories;
    return factories;
}

// Next to the program first (the build tree, Windows), then the installed module folder.
QStringList ModuleFolders() {
    const QString program = QCoreApplication::applicationDirPath();
    return {program, QDir(program).filePath(QStringLiteral(RADIOSETUP_MODULE_DIR))};
}
}  // namespace

ToolModule::Registration::Registration(const char* name, Factory factory) {
    Registered().insert(QString::fromLatin1(name), factory);
}

ToolModule::Factory ToolModule::Find(const QString& name, QString* error) {
    if (Factory f = Registered().value(name)) return f;
    const QString file = QStringLiteral("radiosetup-") + name;
    QStringList failures;
    for (const QString& folder : ModuleFolders()) {
        // Never unloaded: the window's code stays while the program runs.
        QLibrary module(QDir(folder).filePath(file));
        // Every symbol bound now: a module that does not fit the program fails here, in words.
        module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (module.load()) break;
        failures << module.errorString();
    }
    if (Factory f = Registered().value(name)) return f;
    if (error) *error = failures.isEmpty() ? file + ": no window registered" : failures.join('\n');
    return nullptr;
}
