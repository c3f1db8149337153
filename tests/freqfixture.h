#pragma once

// The two group boxes of the frequency tab, built with the window's children in the window's
// order and names, and recorders for the message box and the message line.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/channeledits.h"
#include "freq/blocksequences.h"
#include "freq/frequencytable.h"
#include "link/radiolink.h"
#include "tests/fakedevice.h"
#include "tests/recorders.h"

// GroupBox5: Label6..Label23, TxEdit1..16, RxEdit1..16, Button13, Button14.
// GroupBox6: Label24..Label41, TxEdit17..32, RxEdit17..32, Button15, Button16.
class FreqGroups {
  public:
    QLineEdit* Tx(int n) const { return Edit(QStringLiteral("TxEdit%1").arg(n)); }
    QLineEdit* Rx(int n) const { return Edit(QStringLiteral("RxEdit%1").arg(n)); }

    // Every one of the 64 edits gets text.
    void FillAll(const QString& text) const {
        for (int n = 1; n <= 32; ++n) {
            Tx(n)->setText(text);
            Rx(n)->setText(text);
        }
    }

    // The 64 texts, transmit then receive for channels 1 to 32.
    QStringList Texts() const {
        QStringList texts;
        for (int n = 1; n <= 32; ++n) texts << Tx(n)->text() << Rx(n)->text();
        return texts;
    }

    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
    QGroupBox* GroupBox5 = MakeGroup(QStringLiteral("GroupBox5"), 6, 1, 13);
    QGroupBox* GroupBox6 = MakeGroup(QStringLiteral("GroupBox6"), 24, 17, 15);
    // The window's channel texts over these groups.
    ChannelEdits Edits{GroupBox5, GroupBox6};

  private:
    QGroupBox* MakeGroup(const QString& name, int firstLabel, int firstChannel, int firstButton) {
        auto* group = new QGroupBox(Window.get());
        group->setObjectName(name);
        for (int i = 0; i < 18; ++i)
            (new QLabel(group))->setObjectName(QStringLiteral("Label%1").arg(firstLabel + i));
        for (const char* prefix : {"TxEdit", "RxEdit"})
            for (int n = firstChannel; n < firstChannel + 16; ++n)
                (new QLineEdit(group))
                    ->setObjectName(QString::fromLatin1(prefix) + QString::number(n));
        for (int b = firstButton; b < firstButton + 2; ++b)
            (new QPushButton(group))->setObjectName(QStringLiteral("Button%1").arg(b));
        return group;
    }

    QLineEdit* Edit(const QString& name) const {
        auto* edit = Window->findChild<QLineEdit*>(name);
        Q_ASSERT(edit);
        return edit;
    }
};

class FixedBlockHost : public IBlockHost {
  public:
    QString BlockRunningText() const override { return Text; }
    QString BlockNoAnswerText(uint8_t channel) const override {
        return QStringLiteral("no answer %1").arg(channel);
    }
    void BlockEnded(bool, uint8_t, uint8_t stoppedAt) override { Ended << stoppedAt; }
    QString Text = QStringLiteral("频率读写尚未完成，请稍候");
    QList<int> Ended;  // 0: at the stop value, else the channel it stopped at
};

// The frequency table's pieces over the fixture, an open in-memory device and the recorders.
struct FreqRig {
    explicit FreqRig(QChar decimalSeparator = QChar('.'))
        : Table(Link, Host, Edits, decimalSeparator) {
        Device.SetActive(true);
    }
    FreqGroups Groups;
    FakeCommDevice Device;
    RecordingBox Box;
    RecordingLinkHost Host;
    RadioLink Link{Device, Box, Host};
    ChannelEdits& Edits = Groups.Edits;
    FrequencyTable Table;
    FixedBlockHost BlockHost;
    BlockSequences Blocks{Link, Table, Edits, BlockHost};
};
