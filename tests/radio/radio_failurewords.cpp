// A radio's failure in the record's English words: the same words radioctl prints and the
// station window records, for each kind of failure.

#include <QTest>

#include "link/codes.h"
#include "radio/failurewords.h"

// Checks the exact English sentence FailureEnglish builds from a RadioFailure and a verb. The data
// function fills a table of failures, verbs and expected sentences, and Qt Test calls the check
// once for each row. The metatype declaration is what lets a RadioFailure travel through that
// table.
Q_DECLARE_METATYPE(RadioFailure)

class RadioFailureWordsTest : public QObject {
    Q_OBJECT
  private slots:
    void eachKindWorded_data();
    void eachKindWorded();
};

void RadioFailureWordsTest::eachKindWorded_data() {
    QTest::addColumn<RadioFailure>("failure");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("words");
    // One failure is reused for all the rows. Each row stores its own copy, so later changes do
    // not reach it, but a field stays set until it is overwritten or f is reset; moving a row can
    // change what it tests.
    RadioFailure f;
    f.kind = FailureKind::NoAnswer;
    f.command = CMD_READ_FREQ;
    f.channel = 5;
    f.waitMs = 300;
    QTest::newRow("no answer to a channel read")
        << f << "check"
        << "check: no answer from the radio to read channel 5 frequencies within 300 ms";
    // Kind and channel 5 carry over from the read above, yet the expected words name no channel.
    f.command = CMD_SET_CHANNEL;
    f.waitMs = 250;
    QTest::newRow("no answer to a set")
        << f << "apply"
        << "apply: no answer from the radio to set channel within 250 ms";
    // The verb is passed here too, but a mismatch is worded without it.
    f = {};
    f.kind = FailureKind::Mismatch;
    f.setting = "power";
    f.read = "4 (15DB)";
    f.expected = "2 (5DB)";
    QTest::newRow("a setting read back") << f << "apply"
                                         << "power: read back 4 (15DB), expected 2 (5DB)";
    // With the setting name cleared, the sentence starts with the channel instead. The count in
    // written adds the part after the semicolon, where channel 12 appears again as the one not
    // confirmed.
    f.setting.clear();
    f.channel = 12;
    f.read = "450.30000 460.30000";
    f.expected = "450.30000 460.32500";
    f.written = 11;
    QTest::newRow("a table pair, the write stopped")
        << f << "apply"
        << "channel 12: read back 450.30000 460.30000, expected 450.30000 460.32500; table "
           "half-written: 11 channels written, channel 12 not confirmed";
    f = {};
    f.kind = FailureKind::PortLost;
    f.port = "ttyUSB3";
    f.cause = PortCause::Vanished("ttyUSB3");
    QTest::newRow("port lost") << f << "apply"
                               << "port ttyUSB3 went away: port ttyUSB3 vanished (device removed "
                                  "or hung up)";
    // The port name stays from the row above; only the kind and the cause change.
    f.kind = FailureKind::PortOpen;
    f.cause = PortCause::NotFound("ttyUSB3");
    QTest::newRow("port open") << f << "apply"
                               << "cannot open port ttyUSB3: port ttyUSB3 not found";
    f.cause = PortCause::Other("the device is gone");
    QTest::newRow("port open, another cause") << f << "apply"
                                              << "cannot open port ttyUSB3: the device is gone";
    f = {};
    f.kind = FailureKind::Echo;
    f.port = "ttyUSB1";
    QTest::newRow("echo") << f << "check"
                          << "check: no radio on ttyUSB1: the line echoes each frame sent and "
                             "nothing answers (a loopback, or an adapter that echoes)";
    // Still on ttyUSB1 from the echo row. The 18 comes from the wording itself, as no field here
    // holds it.
    f.kind = FailureKind::NoRadio;
    QTest::newRow("no radio") << f << "apply"
                              << "no radio answered on ttyUSB1 at any of the 18 combinations";
    f.kind = FailureKind::NoRadioEcho;
    QTest::newRow("no radio, echo") << f << "apply"
                                    << "no radio answered on ttyUSB1 at any of the 18 "
                                       "combinations; the line echoes each frame sent";
    f = {};
    f.kind = FailureKind::BadFrequency;
    // Neighbouring channels fold into a range: 3, 4, 5 become 3-5, and 9 stands alone after a
    // comma.
    f.channels = {3, 4, 5, 9};
    QTest::newRow("not decimal") << f << "check"
                                 << "check: the frequency data of channel 3-5, 9 is not decimal "
                                    "digits (blank memory?)";
    f = {};
    f.kind = FailureKind::BadValue;
    f.setting = "air-rate";
    // The code is printed as two upper-case hexadecimal digits, so 15 reads 0F.
    f.value = 0x0f;
    QTest::newRow("bad value") << f << "apply"
                               << "apply: the radio reports air-rate code 0F, which is no valid "
                                  "value (blank memory?)";
    f = {};
    // The kind alone is enough here, and the verb is left out of the words.
    f.kind = FailureKind::Interrupted;
    QTest::newRow("interrupted") << f << "apply"
                                 << "interrupted";
}

void RadioFailureWordsTest::eachKindWorded() {
    QFETCH(RadioFailure, failure);
    QFETCH(QString, verb);
    QFETCH(QString, words);
    QCOMPARE(FailureEnglish(failure, verb), words);
}

QTEST_GUILESS_MAIN(RadioFailureWordsTest)
#include "radio_failurewords.moc"
