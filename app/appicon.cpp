#include "app/appicon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon RadioSetupIcon() {
    QSvgRenderer svg(QStringLiteral(":/icons/io.github.radiosetup.RadioSetup.svg"));
    if (!svg.isValid()) return {};
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
