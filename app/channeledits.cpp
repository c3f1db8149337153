/*
 * Finds the channel edits by their object names on each call and reads or writes their texts.
 * Classify decides what a child is, EditsOf applies it to a group's direct children, and both the
 * lookup by channel and the file order build on that.
 */
#include "app/channeledits.h"

#include <QLineEdit>
#include <QWidget>

namespace {
// The name from its 7th character on, read as a decimal number; none when it is not one.
std::optional<int> NumberAfterPrefix(const QString& name) {
    const QString rest = name.mid(6);
    // Nine digits at most, so the largest value, 999999999, still fits an int.
    if (rest.isEmpty() || rest.size() > 9) return std::nullopt;
    int value = 0;
    for (QChar c : rest) {
        if (c < QChar('0') || c > QChar('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}
}  // namespace

std::optional<ChannelEdit> ChannelEdits::Classify(QObject* child) {
    auto* edit = qobject_cast<QLineEdit*>(child);
    if (!edit) return std::nullopt;
    const QString name = edit->objectName();
    const bool transmit = name.contains(QStringLiteral("TxEdit"));
    if (!transmit && !name.contains(QStringLiteral("RxEdit"))) return std::nullopt;
    const std::optional<int> channel = NumberAfterPrefix(name);
    if (!channel) return std::nullopt;
    // "TxEdit12" gives transmit and 12. The number is not held to 1..32 here; Find checks the
    // range for itself.
    return ChannelEdit{edit, transmit, *channel};
}

QList<ChannelEdit> ChannelEdits::EditsOf(QWidget* group) {
    QList<ChannelEdit> edits;
    if (!group) return edits;
    for (QObject* child : group->children())
        if (const auto found = Classify(child)) edits.append(*found);
    return edits;
}

QLineEdit* ChannelEdits::Find(uint8_t n, bool transmit) const {
    if (n < FirstChannel || n > LastChannel) return nullptr;
    // Searches only the group that n belongs to; of two edits with the same name the first child
    // wins.
    for (const ChannelEdit& e : EditsOf(GroupOf(n)))
        if (e.transmit == transmit && e.channel == n) return e.edit;
    return nullptr;
}

QString ChannelEdits::TxText(uint8_t n) const {
    // A channel without an edit reads as empty text, and setting it does nothing.
    QLineEdit* edit = TxEdit(n);
    return edit ? edit->text() : QString();
}

QString ChannelEdits::RxText(uint8_t n) const {
    QLineEdit* edit = RxEdit(n);
    return edit ? edit->text() : QString();
}

void ChannelEdits::SetTx(uint8_t n, const QString& text) {
    if (QLineEdit* edit = TxEdit(n)) edit->setText(text);
}

void ChannelEdits::SetRx(uint8_t n, const QString& text) {
    if (QLineEdit* edit = RxEdit(n)) edit->setText(text);
}

QList<IChannelTexts::Entry> ChannelEdits::InFileOrder() const {
    QList<Entry> entries;
    for (const ChannelEdit& e : AllInChildOrder())
        entries.append({e.transmit, e.channel, e.edit->text()});
    return entries;
}

void ChannelEdits::SetInFileOrder(const QStringList& texts) {
    const QList<ChannelEdit> all = AllInChildOrder();
    // The shorter list decides: edits beyond the texts keep their content, and surplus texts are
    // dropped.
    for (qsizetype i = 0; i < all.size() && i < texts.size(); ++i) all[i].edit->setText(texts[i]);
}

QList<ChannelEdit> ChannelEdits::AllInChildOrder() const {
    return EditsOf(group5_) + EditsOf(group6_);
}

void ChannelEdits::ClearEditsOf(QWidget* group) {
    if (!group) return;
    for (QObject* child : group->children()) {
        auto* edit = qobject_cast<QLineEdit*>(child);
        // Wider than Classify: the name needs no channel number, so other line edits in the group
        // are emptied too.
        if (edit && edit->objectName().contains(QStringLiteral("Edit"))) edit->clear();
    }
}
