/*
 * Wraps a list of layout items into rows of equal columns. Height queries and real placement both
 * go through one routine, Arrange, so the height reported for a width matches the rows laid out at
 * that width. Items whose isEmpty() is true, such as hidden widgets, stay in the list but take no
 * cell.
 */
#include "app/tileflow.h"

#include <QWidget>
#include <algorithm>

TileFlow::TileFlow(QWidget* parent) : QLayout(parent) {}

TileFlow::~TileFlow() {
    // Items still in the list are owned here; one removed through takeAt belongs to its caller.
    qDeleteAll(items_);
}

void TileFlow::addItem(QLayoutItem* item) {
    items_ << item;
}

int TileFlow::count() const {
    return int(items_.size());
}

QLayoutItem* TileFlow::itemAt(int index) const {
    // An index out of range gives null, which ends Qt's walk over a layout.
    return items_.value(index);
}

QLayoutItem* TileFlow::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations TileFlow::expandingDirections() const {
    return {};
}

bool TileFlow::hasHeightForWidth() const {
    return true;
}

int TileFlow::heightForWidth(int width) const {
    return Arrange(QRect(0, 0, width, 0), false);
}

void TileFlow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int TileFlow::ColumnWidth() const {
    int widest = 0;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) widest = std::max(widest, item->minimumSize().width());
    return widest;
}

int TileFlow::Columns(int width) const {
    const QMargins m = contentsMargins();
    const int room = width - m.left() - m.right();
    const int gap = std::max(0, spacing());
    // The last column needs no gap after it, so one is added to the room: room 300, gap 10 and
    // column 90 give 310 / 100 = 3.
    return std::max(1, (room + gap) / std::max(1, ColumnWidth() + gap));
}

// One column's width: it holds every tile at its minimum width.
QSize TileFlow::minimumSize() const {
    const QMargins m = contentsMargins();
    int tallest = 0;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) tallest = std::max(tallest, item->minimumSize().height());
    return QSize(ColumnWidth() + m.left() + m.right(), tallest + m.top() + m.bottom());
}

QSize TileFlow::sizeHint() const {
    return minimumSize();
}

int TileFlow::Arrange(const QRect& rect, bool place) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int gap = std::max(0, spacing());
    const int columns = Columns(rect.width());
    // In an area narrower than one column, the tile keeps its minimum width and overflows.
    const int width = std::max(ColumnWidth(), (area.width() - (columns - 1) * gap) / columns);
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown << item;
    int y = area.top();
    for (qsizetype first = 0; first < shown.size(); first += columns) {
        const QList<QLayoutItem*> row = shown.mid(first, columns);
        int height = 0;
        for (const QLayoutItem* item : row)
            height = std::max({height, item->minimumSize().height(),
                               item->hasHeightForWidth() ? item->heightForWidth(width)
                                                         : item->sizeHint().height()});
        for (qsizetype column = 0; place && column < row.size(); ++column)
            row[column]->setGeometry(
                QRect(area.left() + int(column) * (width + gap), y, width, height));
        y += height + gap;
    }
    // Each row added a gap below itself; the last one's is taken back.
    if (!shown.isEmpty()) y -= gap;
    return y - rect.top() + m.bottom();
}
