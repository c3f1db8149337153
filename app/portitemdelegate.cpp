/*
 * Paints the stock list item first and then writes a faded detail text after its name, within the
 * same cell. Both overrides leave items without detail to the base class, and the width hint
 * allows for the same gap that painting uses.
 */
#include "app/portitemdelegate.h"

#include <QApplication>
#include <QPainter>

void PortItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QString detail = index.data(PortDetailRole).toString();
    if (detail.isEmpty()) return;
    // A filled copy gives the name's width: with a text area starting at 4 and a name 40 wide, the
    // detail starts at 4 + 40 + 12 = 56.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    text.setLeft(text.left() + opt.fontMetrics.horizontalAdvance(opt.text) + Gap);
    const bool selected = opt.state & QStyle::State_Selected;
    QColor grey = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    grey.setAlphaF(0.55f);
    painter->save();
    painter->setPen(grey);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      opt.fontMetrics.elidedText(detail, Qt::ElideRight, text.width()));
    painter->restore();
}

QSize PortItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString detail = index.data(PortDetailRole).toString();
    if (!detail.isEmpty()) size.rwidth() += Gap + option.fontMetrics.horizontalAdvance(detail);
    return size;
}
