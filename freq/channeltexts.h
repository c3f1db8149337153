#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// The frequency texts of channels 1..32, a transmit and a receive text each, as the frequency
// code reads and writes them. The window keeps them in its edits (app/channeledits.h).
class IChannelTexts {
  public:
    static constexpr int FirstChannel = 1;
    static constexpr int LastChannel = 32;
    static constexpr int FirstOfSecondGroup = 17;

    // One text of the file order: whether it is a transmit text, the channel it belongs to
    // (which may lie outside 1..32) and the text.
    struct Entry {
        bool transmit;
        int channel;
        QString text;
    };

    virtual ~IChannelTexts() = default;

    // The texts of channel n; the empty text where it has none (outside 1..32).
    virtual QString TxText(uint8_t n) const = 0;
    virtual QString RxText(uint8_t n) const = 0;
    // Sets them; a channel without texts changes nothing.
    virtual void SetTx(uint8_t n, const QString& text) = 0;
    virtual void SetRx(uint8_t n, const QString& text) = 0;
    // Empties every text of the group that holds channel n: 17..32 the second, else the first.
    virtual void ClearGroupOf(uint8_t n) = 0;

    // Every text in the order the configuration file goes through them.
    virtual QList<Entry> InFileOrder() const = 0;
    // Sets the texts of InFileOrder(), in that order, one per entry.
    virtual void SetInFileOrder(const QStringList& texts) = 0;
};
