#include "freqconfig.h"

#include <QLineEdit>

#include "profilefile.h"

namespace {
const QString MissingEntry = QStringLiteral("000000");
}

void SaveFrequencyConfig(const QString& fileName, const ChannelEdits& edits) {
    TIniFile ini(fileName);
    ini.WriteString(QStringLiteral("公司"), QStringLiteral("名称"), QStringLiteral("Zantrovel"));
    for (const ChannelEdit& e : edits.AllInChildOrder()) {
        const QString text = e.edit->text();
        if (text.isEmpty()) continue;  // a text of blanks is not empty and is written
        const QString prefix = e.transmit ? QStringLiteral("TX") : QStringLiteral("RX");
        ini.WriteString(prefix, prefix + QString::number(e.channel), text);
    }
    ini.UpdateFile();
}

// Every entry is read before any edit is set, so a file that cannot be read changes nothing.
void LoadFrequencyConfig(const QString& fileName, const ChannelEdits& edits) {
    const TIniFile ini(fileName);
    const QList<ChannelEdit> all = edits.AllInChildOrder();
    QStringList texts;
    for (const ChannelEdit& e : all) {
        const QString prefix = e.transmit ? QStringLiteral("Tx") : QStringLiteral("Rx");
        texts << ini.ReadString(prefix, prefix + QString::number(e.channel), MissingEntry);
    }
    for (qsizetype i = 0; i < all.size(); ++i) all[i].edit->setText(texts[i]);
}
