/*
 * Shows the two compared documents, the swap button and the note lines. Everything visible lives
 * in one body widget, which rebuild() throws away and makes again whenever another comparison or
 * another kept note arrives. Only the swap button's enabled state is updated in place. A click on
 * it goes straight to the model, and the result comes back as a comparisonChanged signal.
 */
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
constexpr int kBadgeIconSize = 28;
// The tag's fill: orange, faint enough for the caption text to read on it.
constexpr double kOCRTagOpacity = 0.25;

QString formatSymbol(SourceFormat format) {
    return format == SourceFormat::pdf ? QStringLiteral("doc.richtext")
                                       : QStringLiteral("doc.text");
}

// A note that mentions recognition is drawn as a warning about the reading.
bool isOCRNote(const QString& line) {
    // The match is case-sensitive and runs over the whole line, prefix included.
    return line.contains(QStringLiteral("OCR"));
}

} // namespace

// The base class draws icon, name and info; this constructor adds the tag only when the list of
// recognised pages has entries, so ocr_ stays null otherwise and applyColors() has to check it.
FileBadge::FileBadge(Side side, const ExtractedDocument& doc, QWidget* parent)
    : SideBadge(side, formatSymbol(doc.format), kBadgeIconSize, doc.name, views::kindAndPages(doc),
                parent) {
    if (!doc.ocrPages.isEmpty()) {
        ocr_ = new QLabel(QStringLiteral("OCR"), this);
        ocr_->setFont(textFont(TextStyle::caption2, QFont::Bold));
        ocr_->setToolTip(QStringLiteral("Some pages were scanned images and were read with OCR."));
        // Index 1 puts the tag second in the row, behind its first item.
        infoRow()->insertWidget(1, ocr_);
    }
    // A virtual call made while the base is being constructed cannot reach this override, and the
    // tag exists only now, so the colours are applied here.
    applyColors();
}

void FileBadge::applyColors() {
    SideBadge::applyColors();
    if (ocr_) {
        // The opacity becomes the colour's alpha, which is why the style sheet below gets the name
        // in HexArgb form; the plain form would drop it and paint a solid tag.
        const QColor fill = resolved(WindowColor::valueChange, palette(), kOCRTagOpacity);
        // A capsule: the radius is half the tag's height (caption-2 plus
        // 1 pt above and below).
        const int radius = (ocr_->fontMetrics().height() + 2) / 2;
        // For a font height of 13 the radius is (13 + 2) / 2 = 7. The padding of 1px above and
        // below has to agree with the 2 added there.
        ocr_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; "
                                           "padding: 1px 5px; }")
                                .arg(fill.name(QColor::HexArgb))
                                .arg(radius));
    }
}

DocumentHeader::DocumentHeader(models::AppModel* model, models::ComparisonRef comparison,
                               QWidget* parent)
    : QWidget(parent), model_(model), comparison_(std::move(comparison)) {
    // rebuild() adds the body to this layout, so it has to exist before the first call at the end
    // of the constructor.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The swapped documents show once their comparison is stored.
    connect(model_, &models::AppModel::comparisonChanged, this,
            [this] { setComparison(model_->comparison()); });
    // A file that could not be read again leaves the comparison as it was,
    // with a line that says so.
    connect(model_, &models::AppModel::keptNoteChanged, this, [this] {
        // rebuild() records the note it drew, so a signal for a note already on screen, say after
        // a new comparison has rebuilt the header, does no work.
        if (model_->keptNote() != keptNote_)
            rebuild();
    });
    // No swap while a file is read (see AppModel::swap).
    connect(model_, &models::AppModel::busyChanged, this, [this] {
        // There is no button until a comparison exists.
        if (swap_)
            swap_->setEnabled(model_->canSwap());
    });
    rebuild();
}

void DocumentHeader::setComparison(models::ComparisonRef comparison) {
    // The same comparison again is ignored too, which spares the widgets a needless rebuild.
    if (!comparison || comparison == comparison_)
        return;
    comparison_ = std::move(comparison);
    rebuild();
}

FileBadge* DocumentHeader::badge(Side side) const {
    return side == Side::original ? original_ : revised_;
}

void DocumentHeader::rebuild() {
    // Takes the badges, the button and the note lines with it at once, since they are its
    // children. Pointers got from badge(), swapButton() or noteLines() do not outlive this call.
    // On the first call body_ is null and nothing happens.
    delete body_;
    // These members pointed into the deleted body. They are reset before the early return below,
    // so without a comparison they read as null or empty.
    notes_.clear();
    keptNote_.reset();
    original_ = revised_ = nullptr;
    swap_ = nullptr;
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
    swap_ = makeSwapButton(body_);
    // The new button starts from the model's present state; busyChanged only reports what happens
    // afterwards.
    swap_->setEnabled(model_->canSwap());
    connect(swap_, &QToolButton::clicked, model_, &models::AppModel::swap);
    column->addLayout(badgeRow(original_, swap_, revised_));

    const auto addNotes = [&](const QString& prefix, const QStringList& notes) {
        for (const QString& note : notes) {
            const QString line = prefix + note;
            const bool ocr = isOCRNote(line);
            notes_ << addNoteLine(
                column, ocr ? QStringLiteral("text.viewfinder") : QStringLiteral("info.circle"),
                ocr ? WindowColor::valueChange : WindowColor::secondary, line, body_);
        }
    };
    addNotes(QStringLiteral("Original: "), comparison_->old().notes);
    addNotes(QStringLiteral("Revised: "), comparison_->new_().notes);
    // Drawn last, below the notes of both documents, and kept for the comparison in the
    // keptNoteChanged handler.
    keptNote_ = model_->keptNote();
    if (keptNote_)
        notes_ << addNoteLine(column, QStringLiteral("text.viewfinder"), WindowColor::valueChange,
                              *keptNote_, body_);
}

} // namespace vellumet::views
