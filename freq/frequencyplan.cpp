/*
 * Stores and loads a FrequencyPlan by presenting it to the shared profile code as an
 * IChannelTexts. The adapter holds no texts of its own, so what ReadFrequencyTexts sets lands
 * directly in the plan that is then returned. Saving calls UpdateFile last, once the entries are
 * in the TIniFile.
 */
#include "freq/frequencyplan.h"

#include "freq/channeltexts.h"
#include "freq/freqconfig.h"
#include "platform/profilefile.h"

namespace {
constexpr int GroupLength = 16;

// The plan as channel texts, in the window's file order: each group's transmit texts, then its
// receive texts.
class PlanTexts : public IChannelTexts {
  public:
    explicit PlanTexts(FrequencyPlan& plan) : plan_(plan) {}

    QString TxText(uint8_t n) const override { return Has(n) ? plan_.Tx(n) : QString(); }
    QString RxText(uint8_t n) const override { return Has(n) ? plan_.Rx(n) : QString(); }
    void SetTx(uint8_t n, const QString& text) override {
        if (Has(n)) plan_.Tx(n) = text;
    }
    void SetRx(uint8_t n, const QString& text) override {
        if (Has(n)) plan_.Rx(n) = text;
    }
    void ClearGroupOf(uint8_t n) override {
        // No Has check is needed, since either group lies inside the plan: 0 empties the first, 33
        // and above the second.
        const int first = n >= FirstOfSecondGroup ? FirstOfSecondGroup : FirstChannel;
        for (int c = first; c < first + GroupLength; ++c) {
            plan_.Tx(c).clear();
            plan_.Rx(c).clear();
        }
    }
    QList<Entry> InFileOrder() const override {
        QList<Entry> entries;
        for (int first : {FirstChannel, FirstOfSecondGroup})
            for (bool transmit : {true, false})
                for (int n = first; n < first + GroupLength; ++n)
                    entries.append({transmit, n, transmit ? plan_.Tx(n) : plan_.Rx(n)});
        return entries;
    }
    void SetInFileOrder(const QStringList& texts) override {
        const QList<Entry> entries = InFileOrder();
        // Position alone pairs texts with channels: texts[16] goes to RX1, texts[32] to TX17. A
        // shorter list leaves the remaining texts unchanged; surplus ones are ignored.
        for (qsizetype i = 0; i < entries.size() && i < texts.size(); ++i) {
            const Entry& e = entries[i];
            (e.transmit ? plan_.Tx(e.channel) : plan_.Rx(e.channel)) = texts[i];
        }
    }

  private:
    // Guards the plan's accessors, which index with channel - 1 unchecked.
    static bool Has(uint8_t n) { return n >= FirstChannel && n <= LastChannel; }
    FrequencyPlan& plan_;
};
}  // namespace

void WriteFrequencyPlan(TIniFile& ini, const FrequencyPlan& plan) {
    // PlanTexts needs a plan it may change, so the const one cannot be passed directly.
    FrequencyPlan texts = plan;  // the texts are shared, not copied
    WriteFrequencyTexts(ini, PlanTexts(texts));
}

FrequencyPlan ReadFrequencyPlan(const TIniFile& ini) {
    FrequencyPlan plan;
    PlanTexts texts(plan);
    ReadFrequencyTexts(ini, texts);
    return plan;
}

void SaveFrequencyPlan(const QString& fileName, const FrequencyPlan& plan,
                       TIniFile::Encoding encoding) {
    TIniFile ini(fileName, encoding);
    WriteFrequencyPlan(ini, plan);
    ini.UpdateFile();
}

FrequencyPlan LoadFrequencyPlan(const QString& fileName) {
    return ReadFrequencyPlan(TIniFile(fileName));
}
