#include "app/appicon.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <memory>

namespace {

// Draws the SVG at the size asked for, when it is asked for, and keeps each size drawn. The
// window system asks for the few sizes it uses (16 to 128 pixels on X) when the window is
// shown, so nothing is drawn for sizes no one shows.
class SvgIconEngine : public QIconEngine {
  public:
    explicit SvgIconEngine(std::shared_ptr<QSvgRenderer> svg) : svg_(std::move(svg)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        svg_->render(painter, rect);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const quint64 key = (quint64(size.width()) << 32) | quint32(size.height());
        if (const auto found = drawn_.constFind(key); found != drawn_.cend()) return *found;
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        svg_->render(&painter);
        painter.end();
        drawn_.insert(key, pixmap);
        return pixmap;
    }
    QIconEngine* clone() const override { return new SvgIconEngine(svg_); }
    QString key() const override { return QStringLiteral("RadioSetupSvgIconEngine"); }
    bool isNull() override { return !svg_->isValid(); }

  private:
    std::shared_ptr<QSvgRenderer> svg_;
    QHash<quint64, QPixmap> drawn_;
};

}  // namespace

QIcon RadioSetupIcon() {
    auto svg = std::make_shared<QSvgRenderer>(QStringLiteral(":/icons/io.github.radiosetup.RadioSetup.svg"));
    if (!svg->isValid()) return {};
    return QIcon(new SvgIconEngine(std::move(svg)));
}
