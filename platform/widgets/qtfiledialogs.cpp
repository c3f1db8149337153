#include "platform/widgets/qtfiledialogs.h"

#include <QFileDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QStringList>

namespace {

// "*.ini;*.txt" -> "*.ini *.txt"; "*.*" means every file, which is "*" outside Windows.
QString ToQtPatterns(const QString& patterns) {
    QStringList list = patterns.split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : list) {
        pattern = pattern.trimmed();
        if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    return list.join(u' ');
}

}  // namespace

// The type entries show the filters' names only ("*.ini", "所有文件"), not the patterns again.
QString QtFileDialogs::SaveFileName(const QString& filter) {
    return QFileDialog::getSaveFileName(
        parent_, QString(), startFolder_, ToQtFilter(filter), nullptr,
        QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails);
}

// Not getOpenFileName: that one insists on an existing file, while a name typed here may
// name a file that is not there (it then loads as empty).
QString QtFileDialogs::OpenFileName(const QString& filter) {
    QPointer<QFileDialog> dialog =
        new QFileDialog(parent_, QString(), startFolder_, ToQtFilter(filter));
    const auto cleanup = qScopeGuard([&] { delete dialog.data(); });
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    if (dialog->exec() != QDialog::Accepted || !dialog) return QString();
    return dialog->selectedFiles().value(0);
}

QString QtFileDialogs::ToQtFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << QStringLiteral("%1 (%2)").arg(parts.at(i), ToQtPatterns(parts.at(i + 1)));
    return entries.join(QLatin1String(";;"));
}
