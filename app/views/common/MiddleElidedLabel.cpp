/*
 * Breaks one string into a limited number of lines, cutting out its middle when it is too long.
 * shownLines() does the work on top of wrapped(), and heightForWidth() and paintEvent() both use
 * its result, so at the same width the height asked for matches the lines drawn. Nothing is
 * cached: each call works the lines out again from the text, the font and the wrap mode, which is
 * why the setters need only request a new layout and a repaint.
 */
#include "views/common/MiddleElidedLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace vellumet::views {

namespace {

// A name is never shown narrower than this, so a squeezed layout still shows
// a few characters around the ellipsis.
constexpr int kMinimumWidth = 40;
// The natural width asked for: about a long file name.
constexpr int kPreferredWidth = 240;

} // namespace

MiddleElidedLabel::MiddleElidedLabel(int maxLines, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), maxLines_(std::max(1, maxLines)), alignment_(alignment) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MiddleElidedLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

void MiddleElidedLabel::setWrapMode(QTextOption::WrapMode mode) {
    if (mode == wrapMode_)
        return;
    wrapMode_ = mode;
    updateGeometry();
    update();
}

// QTextLayout does the breaking. Each line must get its width before the next is created, because
// that fixes where the next one starts; an invalid line marks the end of the text.
QStringList MiddleElidedLabel::wrapped(const QString& text, int width) const {
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(wrapMode_);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

QStringList MiddleElidedLabel::shownLines(int width) const {
    width = std::max(width, kMinimumWidth);
    QStringList lines = wrapped(text_, width);
    if (lines.size() <= maxLines_)
        return lines;
    // Shorten to the room of all lines, then less while the breaks waste
    // some of it; each step removes at least one character.
    const QFontMetrics metrics(font());
    // With a width of 100 and two lines the first try has 200 pixels. If that still breaks into
    // three lines and an average character is 7 wide, the next tries have 193, then 186.
    int room = width * maxLines_;
    QString shortened;
    do {
        // Starts from the whole text each time, not from the last result, so there is never more
        // than one ellipsis.
        shortened = metrics.elidedText(text_, Qt::ElideMiddle, room);
        lines = wrapped(shortened, width);
        room -= std::max(1, metrics.averageCharWidth());
    } while (lines.size() > maxLines_ && room > 0);
    // Holds the line limit even when the room ran out before the text fitted.
    return lines.mid(0, maxLines_);
}

int MiddleElidedLabel::heightForWidth(int width) const {
    // Reserves one line at least, so the height never drops to zero.
    const auto count = std::max<qsizetype>(1, shownLines(width).size());
    return static_cast<int>(count) * QFontMetrics(font()).height();
}

QSize MiddleElidedLabel::sizeHint() const {
    const int natural = QFontMetrics(font()).horizontalAdvance(text_) + 1;
    // A text 300 pixels wide asks for 240, and the height then allows for the lines it needs at
    // that width.
    const int width = std::clamp(natural, kMinimumWidth, kPreferredWidth);
    return {width, heightForWidth(width)};
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    return {kMinimumWidth, QFontMetrics(font()).height()};
}

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int lineHeight = QFontMetrics(font()).height();
    const QStringList lines = shownLines(width());
    // Centres the block vertically: two lines of 16 in a height of 40 start at 4.
    const int top = (height() - static_cast<int>(lines.size()) * lineHeight) / 2;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect line(0, top + static_cast<int>(i) * lineHeight, width(), lineHeight);
        painter.drawText(
            line, static_cast<int>((alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
            lines[i]);
    }
}

} // namespace vellumet::views
