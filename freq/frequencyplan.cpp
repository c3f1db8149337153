#include "freq/frequencyplan.h"

#include "platform/profilefile.h"

namespace {
const QString MissingEntry = QStringLiteral("000000");
constexpr int GroupLength = 16;

// The window visits each group's transmit edits, then its receive edits.
template <class Visit>
void InWindowOrder(Visit visit) {
    for (int first : {1, 1 + GroupLength})
        for (bool transmit : {true, false})
            for (int n = first; n < first + GroupLength; ++n) visit(n, transmit);
}
}  // namespace

void WriteFrequencyPlan(TIniFile& ini, const FrequencyPlan& plan) {
    ini.WriteString(QStringLiteral("公司"), QStringLiteral("名称"), QStringLiteral("Zantrovel"));
    InWindowOrder([&](int n, bool transmit) {
        const QString& text = transmit ? plan.Tx(n) : plan.Rx(n);
        if (text.isEmpty()) return;  // a text of blanks is not empty and is written
        const QString prefix = transmit ? QStringLiteral("TX") : QStringLiteral("RX");
        ini.WriteString(prefix, prefix + QString::number(n), text);
    });
}

FrequencyPlan ReadFrequencyPlan(const TIniFile& ini) {
    FrequencyPlan plan;
    InWindowOrder([&](int n, bool transmit) {
        const QString prefix = transmit ? QStringLiteral("Tx") : QStringLiteral("Rx");
        QString& text = transmit ? plan.Tx(n) : plan.Rx(n);
        text = ini.ReadString(prefix, prefix + QString::number(n), MissingEntry);
    });
    return plan;
}

void SaveFrequencyPlan(const QString& fileName, const FrequencyPlan& plan) {
    TIniFile ini(fileName);
    WriteFrequencyPlan(ini, plan);
    ini.UpdateFile();
}

FrequencyPlan LoadFrequencyPlan(const QString& fileName) {
    return ReadFrequencyPlan(TIniFile(fileName));
}
