#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "freq/channeltexts.h"

class QLineEdit;
class QObject;
class QWidget;

// One channel edit found among the children of a group box.
struct ChannelEdit {
    QLineEdit* edit;
    bool transmit;  // TxEdit, else RxEdit
    int channel;    // the number its name carries
};

// The channel texts in the edits of the frequency tab. The edits are found by name among the
// children of the two group boxes, in child order, never through a stored table: a child is the
// transmit edit of n when its name contains "TxEdit" and its name from the 7th character on is
// the decimal number n ("RxEdit" likewise for the receive edit). The file order is every
// channel edit of the first group, then of the second, in child order.
class ChannelEdits : public IChannelTexts {
  public:
    ChannelEdits(QWidget* group5, QWidget* group6) : group5_(group5), group6_(group6) {}

    QWidget* Group5() const { return group5_; }
    QWidget* Group6() const { return group6_; }
    // The group that holds channel n: the second from 17 on, else the first (0 included).
    QWidget* GroupOf(uint8_t n) const { return n >= FirstOfSecondGroup ? group6_ : group5_; }

    // The edits of channel n; none outside 1..32.
    QLineEdit* TxEdit(uint8_t n) const { return Find(n, true); }
    QLineEdit* RxEdit(uint8_t n) const { return Find(n, false); }

    QString TxText(uint8_t n) const override;
    QString RxText(uint8_t n) const override;
    void SetTx(uint8_t n, const QString& text) override;
    void SetRx(uint8_t n, const QString& text) override;
    // Empties every child edit of the group whose name contains "Edit".
    void ClearGroupOf(uint8_t n) override { ClearEditsOf(GroupOf(n)); }
    QList<Entry> InFileOrder() const override;
    void SetInFileOrder(const QStringList& texts) override;

    // Every channel edit of the first group, then of the second, in child order.
    QList<ChannelEdit> AllInChildOrder() const;

    // Empties every child edit of group whose name contains "Edit".
    static void ClearEditsOf(QWidget* group);

    // The channel a child's name makes it an edit of, by the rule above; none when it is not one.
    static std::optional<ChannelEdit> Classify(QObject* child);

  private:
    QLineEdit* Find(uint8_t n, bool transmit) const;
    static QList<ChannelEdit> EditsOf(QWidget* group);

    QWidget* group5_;
    QWidget* group6_;
};
