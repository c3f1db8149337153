#include "freq/freqconfig.h"

#include "platform/profilefile.h"

namespace {
const QString MissingEntry = QStringLiteral("000000");
}

void WriteFrequencyTexts(TIniFile& ini, const IChannelTexts& texts) {
    ini.WriteString(QStringLiteral("公司"), QStringLiteral("名称"), QStringLiteral("Zantrovel"));
    for (const IChannelTexts::Entry& e : texts.InFileOrder()) {
        if (e.text.isEmpty()) continue;  // a text of blanks is not empty and is written
        const QString prefix = e.transmit ? QStringLiteral("TX") : QStringLiteral("RX");
        ini.WriteString(prefix, prefix + QString::number(e.channel), e.text);
    }
}

// Every entry is read before any text is set, so a file that cannot be read changes nothing.
void ReadFrequencyTexts(const TIniFile& ini, IChannelTexts& texts) {
    QStringList read;
    for (const IChannelTexts::Entry& e : texts.InFileOrder()) {
        const QString prefix = e.transmit ? QStringLiteral("Tx") : QStringLiteral("Rx");
        read << ini.ReadString(prefix, prefix + QString::number(e.channel), MissingEntry);
    }
    texts.SetInFileOrder(read);
}

void SaveFrequencyConfig(const QString& fileName, const IChannelTexts& texts) {
    TIniFile ini(fileName);
    WriteFrequencyTexts(ini, texts);
    ini.UpdateFile();
}

void LoadFrequencyConfig(const QString& fileName, IChannelTexts& texts) {
    ReadFrequencyTexts(TIniFile(fileName), texts);
}
