/*
 * Builds the widgets and rows of a comparison header. The widgets get their parent at
 * construction, while a row is a bare layout that belongs to whichever layout or widget takes it.
 * A badge receives its texts once, in its constructor, and afterwards only its colours are
 * renewed, through changeEvent() and applyColors(). The swap button reads its keys from swapKeys()
 * for the tooltip; binding those keys and handling the click are left to the caller.
 */
#include "views/common/ComparedFiles.h"

#include "views/common/MiddleElidedLabel.h"
#include "views/common/SymbolView.h"
#include "views/common/Symbols.h"
#include "views/common/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace vellumet::views {

namespace {

constexpr int kBadgeSpacing = 8;
constexpr int kBadgeLineSpacing = 1;
constexpr int kInfoSpacing = 6;
constexpr int kRevisedLeading = 14;
constexpr int kSwapIconSize = 16;
constexpr int kNoteIconSize = 14;
constexpr int kNoteSpacing = 6;

} // namespace

QKeySequence swapKeys() {
    return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S);
}

SideBadge::SideBadge(models::Side side, const QString& symbolName, int iconSize,
                     const QString& name, const QString& info, QWidget* parent)
    : QWidget(parent),
      icon_(new SymbolView(
          symbolName, side == models::Side::revised ? WindowColor::accent : WindowColor::secondary,
          iconSize, this)),
      side_(new QLabel(models::title(side).toUpper(), this)),
      name_(new MiddleElidedLabel(1, Qt::AlignLeft, this)), info_(new QLabel(info, this)),
      infoRow_(new QHBoxLayout) {
    side_->setFont(textFont(TextStyle::caption2, QFont::DemiBold));
    // Without the plain format a QLabel guesses, and would render text that looks like markup.
    side_->setTextFormat(Qt::PlainText);
    name_->setFont(textFont(TextStyle::headline));
    name_->setText(name);
    info_->setFont(textFont(TextStyle::caption));
    info_->setTextFormat(Qt::PlainText);

    infoRow_->setSpacing(kInfoSpacing);
    infoRow_->addWidget(info_);
    // The stretch holds the info at the left. A widget appended later lands behind the stretch, at
    // the right end; one inserted at index 1 sits right beside the info.
    infoRow_->addStretch(1);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(kBadgeLineSpacing);
    texts->addWidget(side_);
    texts->addWidget(name_);
    texts->addLayout(infoRow_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kBadgeSpacing);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Takes the title before toUpper(), so it is not announced in capitals.
    setAccessibleName(QStringList{models::title(side), name, info}.join(", "));
    // Virtual calls do not reach a subclass while its base is being constructed, hence the
    // qualified name. A subclass that overrides applyColors() has to call its own version from its
    // own constructor.
    SideBadge::applyColors();
}

void SideBadge::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void SideBadge::applyColors() {
    for (QLabel* label : {side_, info_})
        setTextColor(label, WindowColor::secondary);
}

QToolButton* makeSwapButton(QWidget* parent) {
    auto* swap = new QToolButton(parent);
    swap->setAutoRaise(true);
    // This callback is the one place the icon is set. It reads the button's palette when it runs,
    // so each run gives an icon in the text colour of that moment.
    followPalette(swap, [swap] {
        swap->setIcon(Symbols::icon(QStringLiteral("arrow.left.arrow.right"),
                                    resolved(WindowColor::text, swap->palette())));
    });
    swap->setIconSize(QSize(kSwapIconSize, kSwapIconSize));
    swap->setToolTip(QStringLiteral("Swap original and revised (%1)")
                         .arg(swapKeys().toString(QKeySequence::NativeText)));
    swap->setAccessibleName(QStringLiteral("Swap original and revised"));
    return swap;
}

// The row comes back without a parent: the caller must add it to a layout or install it on a
// widget. Equal stretches share the width left over between the badges, which holds the button
// near the middle.
QHBoxLayout* badgeRow(QWidget* original, QToolButton* swap, QWidget* revised) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(original, 1);
    // As much room before the button as after it: a long original name
    // ends short of it.
    row->addSpacing(kRevisedLeading);
    row->addWidget(swap, 0, Qt::AlignVCenter);
    row->addSpacing(kRevisedLeading);
    row->addWidget(revised, 1);
    return row;
}

std::pair<SymbolView*, QLabel*> addNoteLine(QBoxLayout* column, const QString& symbolName,
                                            WindowColor color, const QString& text,
                                            QWidget* parent) {
    auto* symbol = new SymbolView(symbolName, color, kNoteIconSize, parent);
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(textFont(TextStyle::callout));
    setTextColor(label, color);
    auto* row = new QHBoxLayout;
    row->setSpacing(kNoteSpacing);
    // Aligned to the top, the symbol stays beside the first line when the text wraps to several.
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    column->addLayout(row);
    return {symbol, label};
}

} // namespace vellumet::views
