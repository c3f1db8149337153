#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

#include "freq/channeltexts.h"
#include "link/radiolink.h"
#include "platform/convert.h"

// Shows the channel frequencies the radio reports and writes a channel's pair to the radio.
class FrequencyTable {
  public:
    // decimalSeparator: the regional one, accepted besides the point when parsing the texts.
    FrequencyTable(RadioLink& link, ILinkHost& host, IChannelTexts& texts,
                   QChar decimalSeparator = LocaleDecimalSeparator())
        : link_(link), host_(host), texts_(texts), separator_(decimalSeparator) {}

    // The 8 bytes of a frequency reply (4 transmit, 4 receive) as channel's two texts; a
    // channel without texts (0, 33 and above) changes nothing.
    void ShowChannelFrequency(uint8_t channel, const uint8_t* eightBytes);

    // Writes channel n's pair of texts to the radio with CMD_WRITE_FREQ. Both texts are
    // parsed first (EConvertError escapes, the transmit text's first); then each value must be
    // in range and fit the packed form, the transmit value first, else its range message is
    // shown and false returned. Otherwise the frame goes to SendFrame (which refuses itself
    // while the port is closed), the message line then names the channel, and true is returned.
    bool SendWriteFrequency(uint8_t n);

    static QString TxRangeMessage(uint8_t n);
    static QString RxRangeMessage(uint8_t n);
    static QString WritingMessage(uint8_t n);

  private:
    RadioLink& link_;
    ILinkHost& host_;
    IChannelTexts& texts_;
    QChar separator_;
};
