#pragma once

#include <QStyledItemDelegate>

// Draws a port list item as its name followed, in grey, by what the system knows of the port
// (PortDetailRole); the item's text stays the bare port name.
class PortItemDelegate : public QStyledItemDelegate {
  public:
    static constexpr int PortDetailRole = Qt::UserRole + 1;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    static constexpr int Gap = 12;
};
