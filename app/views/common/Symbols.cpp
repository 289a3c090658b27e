/*
 * Turns SVG drawings from the application's resources into tinted pixmaps and icons. Both ways end
 * in the free function pixmap(), which renders, tints and caches; an icon's engine calls it at
 * paint time with the size and pixel ratio of its target. The cache is Qt's application-wide
 * QPixmapCache, which may drop entries, so a miss simply renders again.
 */
#include "views/common/Symbols.h"

#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace vellumet::views::Symbols {

namespace {

const QString kFolder = QStringLiteral(":/symbols/");
const QString kSuffix = QStringLiteral(".svg");

// A disabled icon keeps this much of its colour, as disabled text does.
constexpr double kDisabledOpacity = 0.35;

QString pathOf(const QString& name) {
    return kFolder + name + kSuffix;
}

class SymbolEngine final : public QIconEngine {
public:
    SymbolEngine(QString name, QColor color) : name_(std::move(name)), color_(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = color_;
        // Scales the alpha instead of replacing it, so a translucent colour dims in proportion:
        // 0.5 becomes 0.175.
        if (mode == QIcon::Disabled)
            color.setAlphaF(float(color.alphaF() * kDisabledOpacity));
        // The symbol stays square: a 16 by 20 rectangle gives side 16, drawn 2 below the top.
        const int side = std::min(rect.width(), rect.height());
        const QPixmap p =
            Symbols::pixmap(name_, side, color, painter->device()->devicePixelRatioF());
        const QPoint at(rect.x() + (rect.width() - side) / 2,
                        rect.y() + (rect.height() - side) / 2);
        painter->drawPixmap(at, p);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap out(size);
        // A new QPixmap has undefined contents, and the symbol covers only part of it.
        out.fill(Qt::transparent);
        QPainter painter(&out);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return out;
    }

    QIconEngine* clone() const override { return new SymbolEngine(name_, color_); }
    QString key() const override { return QStringLiteral("VellumetSymbol"); }
    QString iconName() override { return name_; }

private:
    QString name_;
    QColor color_;
};

} // namespace

bool exists(const QString& name) {
    return !name.isEmpty() && QFile::exists(pathOf(name));
}

QStringList names() {
    QStringList out;
    for (const QString& file : QDir(kFolder).entryList({"*" + kSuffix}, QDir::Files, QDir::Name))
        out.append(file.chopped(kSuffix.size()));
    return out;
}

QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
    if (size <= 0 || !exists(name))
        return {};
    // Holds everything that affects the pixels, alpha included, so a dimmed icon gets its own
    // entry. "lock" at 13 in opaque red and ratio 2 gives "symbol:lock:13:ffff0000:2".
    const QString key = QStringLiteral("symbol:%1:%2:%3:%4")
                            .arg(name)
                            .arg(size)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(devicePixelRatio);
    QPixmap out;
    if (QPixmapCache::find(key, &out))
        return out;
    const int pixels = qRound(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is moved into the pixmap.
        QPainter painter(&image);
        QSvgRenderer(pathOf(name)).render(&painter, QRectF(0, 0, pixels, pixels));
        // The drawing is black on nothing: keep its coverage, take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    out = QPixmap::fromImage(std::move(image));
    // Makes the pixmap draw at its logical size: 22 at ratio 2 is rendered as 44 pixels but still
    // takes up 22.
    out.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, out);
    return out;
}

QIcon icon(const QString& name, const QColor& color) {
    // The QIcon owns the engine. The colour is fixed here, so a new colour needs a new icon.
    return QIcon(new SymbolEngine(name, color));
}

} // namespace vellumet::views::Symbols
