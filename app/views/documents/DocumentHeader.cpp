#include "views/documents/DocumentHeader.h"

#include "views/common/MiddleElidedLabel.h"
#include "views/common/SymbolView.h"
#include "views/common/Symbols.h"
#include "views/common/TextStyles.h"
#include "views/documents/DocumentTexts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace vellumet::views {

using models::Side;

namespace {

constexpr int kHeaderSpacing = 6;
constexpr int kHeaderSideMargin = 16;
constexpr int kHeaderTopMargin = 10;
constexpr int kRevisedLeading = 14;
constexpr int kBadgeSpacing = 8;
constexpr int kBadgeIconSize = 28;
constexpr int kBadgeLineSpacing = 1;
constexpr int kInfoSpacing = 6;
constexpr int kSwapIconSize = 16;
constexpr int kNoteIconSize = 14;
constexpr int kNoteSpacing = 6;
// The tag's fill: orange, faint enough for the caption text to read on it.
constexpr double kOCRTagOpacity = 0.25;

QString formatSymbol(SourceFormat format) {
    return format == SourceFormat::pdf ? QStringLiteral("doc.richtext")
                                       : QStringLiteral("doc.text");
}

void setTextColor(QWidget* widget, WindowColor color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, resolved(color, p));
    widget->setPalette(p);
}

// A note that mentions recognition is drawn as a warning about the reading.
bool isOCRNote(const QString& line) {
    return line.contains(QStringLiteral("OCR"));
}

} // namespace

QKeySequence swapKeys() {
    return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S);
}

FileBadge::FileBadge(Side side, const ExtractedDocument& doc, QWidget* parent)
    : QWidget(parent),
      icon_(new SymbolView(formatSymbol(doc.format),
                           side == Side::revised ? WindowColor::accent : WindowColor::secondary,
                           kBadgeIconSize, this)),
      side_(new QLabel(models::title(side).toUpper(), this)),
      name_(new MiddleElidedLabel(1, Qt::AlignLeft, this)),
      info_(new QLabel(views::kindAndPages(doc), this)) {
    side_->setFont(textFont(TextStyle::caption2, QFont::DemiBold));
    name_->setFont(textFont(TextStyle::headline));
    name_->setText(doc.name);
    info_->setFont(textFont(TextStyle::caption));
    side_->setTextFormat(Qt::PlainText);
    info_->setTextFormat(Qt::PlainText);

    auto* info = new QHBoxLayout;
    info->setSpacing(kInfoSpacing);
    info->addWidget(info_);
    if (!doc.ocrPages.isEmpty()) {
        ocr_ = new QLabel(QStringLiteral("OCR"), this);
        ocr_->setFont(textFont(TextStyle::caption2, QFont::Bold));
        ocr_->setToolTip(QStringLiteral("Some pages were scanned images and were read with OCR."));
        info->addWidget(ocr_);
    }
    info->addStretch(1);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(kBadgeLineSpacing);
    texts->addWidget(side_);
    texts->addWidget(name_);
    texts->addLayout(info);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kBadgeSpacing);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(QStringList{models::title(side), doc.name, info_->text()}.join(", "));
    applyColors();
}

void FileBadge::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void FileBadge::applyColors() {
    setTextColor(side_, WindowColor::secondary);
    setTextColor(info_, WindowColor::secondary);
    if (ocr_) {
        const QColor fill = resolved(WindowColor::valueChange, palette(), kOCRTagOpacity);
        // A capsule: the radius is half the tag's height (caption-2 plus
        // 1 pt above and below).
        const int radius = (ocr_->fontMetrics().height() + 2) / 2;
        ocr_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; "
                                           "padding: 1px 5px; }")
                                .arg(fill.name(QColor::HexArgb))
                                .arg(radius));
    }
}

DocumentHeader::DocumentHeader(models::AppModel* model, models::ComparisonRef comparison,
                               QWidget* parent)
    : QWidget(parent), model_(model), comparison_(std::move(comparison)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The swapped documents show once their comparison is stored.
    connect(model_, &models::AppModel::comparisonChanged, this,
            [this] { setComparison(model_->comparison()); });
    rebuild();
}

void DocumentHeader::setComparison(models::ComparisonRef comparison) {
    if (!comparison || comparison == comparison_)
        return;
    comparison_ = std::move(comparison);
    rebuild();
}

FileBadge* DocumentHeader::badge(Side side) const {
    return side == Side::original ? original_ : revised_;
}

void DocumentHeader::rebuild() {
    delete body_;
    notes_.clear();
    body_ = new QWidget(this);
    layout()->addWidget(body_);
    auto* column = new QVBoxLayout(body_);
    column->setSpacing(kHeaderSpacing);
    column->setContentsMargins(kHeaderSideMargin, kHeaderTopMargin, kHeaderSideMargin,
                               kHeaderTopMargin);
    if (!comparison_)
        return;

    original_ = new FileBadge(Side::original, comparison_->old(), body_);
    revised_ = new FileBadge(Side::revised, comparison_->new_(), body_);
    swap_ = new QToolButton(body_);
    swap_->setAutoRaise(true);
    swap_->setIcon(Symbols::icon(QStringLiteral("arrow.left.arrow.right"),
                                 resolved(WindowColor::text, palette())));
    swap_->setIconSize(QSize(kSwapIconSize, kSwapIconSize));
    swap_->setToolTip(QStringLiteral("Swap original and revised (%1)")
                          .arg(swapKeys().toString(QKeySequence::NativeText)));
    swap_->setAccessibleName(QStringLiteral("Swap original and revised"));
    connect(swap_, &QToolButton::clicked, model_, &models::AppModel::swap);

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(original_, 1);
    row->addWidget(swap_, 0, Qt::AlignVCenter);
    row->addSpacing(kRevisedLeading);
    row->addWidget(revised_, 1);
    column->addLayout(row);

    const auto addNotes = [&](const QString& prefix, const QStringList& notes) {
        for (const QString& note : notes) {
            const QString line = prefix + note;
            const bool ocr = isOCRNote(line);
            const WindowColor color = ocr ? WindowColor::valueChange : WindowColor::secondary;
            auto* symbol = new SymbolView(ocr ? QStringLiteral("text.viewfinder")
                                              : QStringLiteral("info.circle"),
                                          color, kNoteIconSize, body_);
            auto* text = new QLabel(line, body_);
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            text->setFont(textFont(TextStyle::callout));
            setTextColor(text, color);
            auto* noteRow = new QHBoxLayout;
            noteRow->setSpacing(kNoteSpacing);
            noteRow->addWidget(symbol, 0, Qt::AlignTop);
            noteRow->addWidget(text, 1);
            column->addLayout(noteRow);
            notes_ << std::pair{symbol, text};
        }
    };
    addNotes(QStringLiteral("Original: "), comparison_->old().notes);
    addNotes(QStringLiteral("Revised: "), comparison_->new_().notes);
}

} // namespace vellumet::views
