#pragma once

#include <QLayout>
#include <QList>

// Lays its widgets out in rows of equal columns, as many columns as the width holds at the
// widest one's minimum width, each as wide as the columns share the row: the station's tiles
// wrap to the window's width and reflow when it is resized. A row is as tall as its tallest.
class TileFlow : public QLayout {
  public:
    explicit TileFlow(QWidget* parent = nullptr);
    ~TileFlow() override;

    // The columns width holds.
    int Columns(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

  private:
    int ColumnWidth() const;  // the widest item's minimum
    // The height the items take in rect's width; placed there when place is true.
    int Arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items_;
};
