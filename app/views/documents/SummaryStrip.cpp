/*
 * Shows a comparison's summary on a faint tint and turns a click on a line into a selection in
 * AppModel. The buttons only call SummaryModel; its change signals lead to follow, which reads the
 * model again, sets which parts are visible and calls rebuildLines when the summary differs from
 * shown_. The strip hides content_ rather than itself, so it still gets signals and can come back
 * when the model offers a summary again. Colours are applied apart from this, at construction and
 * on a palette change.
 */
#include "views/documents/SummaryStrip.h"

#include "views/common/SymbolView.h"
#include "views/common/Symbols.h"
#include "views/common/TextStyles.h"
#include "views/common/WindowColors.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vellumet::views {

using models::AppModel;
using models::SummaryModel;

namespace {

constexpr int kSideMargin = 16;
constexpr int kTopBottomMargin = 10;
constexpr int kRowSpacing = 8;
constexpr int kTitleSpacing = 8;
constexpr int kLineSpacing = 8;
constexpr int kSparklesSize = 16;
constexpr int kCloseIconSize = 16;
// A small indicator beside its text, not a bar across the strip.
constexpr QSize kProgressSize{48, 6};
// The strip's tint: the accent colour, faint enough for text in any colour.
constexpr double kBackgroundOpacity = 0.06;
// A line under the pointer is marked, so the row reads as clickable.
constexpr double kHoverOpacity = 0.08;
constexpr qreal kHoverRadius = 4;
// A line names the places of its first changes only; the list has the rest.
constexpr qsizetype kPlacesShown = 2;

const QString kTitle = QStringLiteral("In short");
const QString kCaption = QStringLiteral("The on-device model, on your computer");
const QString kStart = QStringLiteral("Sum Up the Changes");
const QString kStartHelp = QStringLiteral(
    "Lists the most important changed values and wording, on your computer. The on-device "
    "model only names the values, from the document’s own words.");
const QString kReading = QStringLiteral("Reading the changes…");
const QString kHide = QStringLiteral("Hide the summary");
const QString kLineHelp = QStringLiteral("Show this change");
const QString kLineHint = QStringLiteral("Shows the change in the list and the documents");
const QString kFootnote = QStringLiteral(
    "These lines list the changed values and wording, taken from the documents; any names "
    "come from the document’s own words. The on-device model only picks which words name a "
    "value. The list is the full record.");

// Plain text is set explicitly because a QLabel otherwise guesses the format, and words from a
// document that look like markup would be rendered as such.
QLabel* plainLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(textFont(style));
    return label;
}

} // namespace

// The words are shown by three child labels laid over a button that draws no text itself. The
// text, tooltip and accessible strings set on the button are what serve it as a control.
SummaryLineRow::SummaryLineRow(const SummaryPoint& point, const QString& places, QWidget* parent)
    : QAbstractButton(parent), point_(point),
      bullet_(plainLabel(QStringLiteral("•"), TextStyle::body, this)),
      text_(plainLabel(point.text, TextStyle::body, this)),
      places_(plainLabel(places, TextStyle::caption, this)) {
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    places_->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
    // The labels only show: a click anywhere on the row is the row's.
    for (QLabel* label : {bullet_, text_, places_})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kLineSpacing);
    row->addWidget(bullet_, 0, Qt::AlignTop);
    // The text takes the free width, so the row's spacing is the least gap
    // before the places.
    row->addWidget(text_, 1, Qt::AlignTop);
    row->addWidget(places_, 0, Qt::AlignTop);
    // The smaller places text sits on the first line's baseline.
    places_->setContentsMargins(
        0,
        std::max(0, QFontMetrics(text_->font()).ascent() - QFontMetrics(places_->font()).ascent()),
        0, 0);

    setText(point.text);
    setToolTip(kLineHelp);
    setAccessibleName(point.text);
    setAccessibleDescription(kLineHint);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves. paintEvent reads underMouse, so
    // without this the highlight could come late or stay behind.
    setAttribute(Qt::WA_Hover);
    // As tall as its wrapped text, never taller: spare height stays below
    // the strip's last row.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    applyColors();
}

// Replaces the button's own drawing completely: nothing at rest, and the rounded highlight under
// the pointer or with keyboard focus. The labels are child widgets and paint above it.
void SummaryLineRow::paintEvent(QPaintEvent*) {
    if (!underMouse() && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(resolved(WindowColor::accent, palette(), kHoverOpacity));
    painter.drawRoundedRect(QRectF(rect()), kHoverRadius, kHoverRadius);
}

void SummaryLineRow::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void SummaryLineRow::applyColors() {
    setTextColor(bullet_, WindowColor::secondary);
    setTextColor(places_, WindowColor::secondary);
}

// The members are built in the order the header declares them, which matters here: content_ comes
// before the widgets that take it as parent, progress_ before bar_ and reading_, and linesBox_
// before its layout lines_. Moving a declaration in the header can pass an unset pointer as a
// parent.
SummaryStrip::SummaryStrip(AppModel* model, models::ComparisonRef comparison, QWidget* parent)
    : QWidget(parent), model_(model), summary_(model->summaryModel()),
      comparison_(std::move(comparison)), content_(new QWidget(this)),
      sparkles_(
          new SymbolView(QStringLiteral("sparkles"), WindowColor::accent, kSparklesSize, content_)),
      title_(plainLabel(kTitle, TextStyle::headline, content_)),
      caption_(plainLabel(kCaption, TextStyle::caption, content_)),
      progress_(new QWidget(content_)), bar_(new QProgressBar(progress_)),
      reading_(plainLabel(kReading, TextStyle::callout, progress_)),
      close_(new QToolButton(content_)), start_(new QPushButton(kStart, content_)),
      linesBox_(new QWidget(content_)), lines_(new QVBoxLayout(linesBox_)),
      footnote_(plainLabel(kFootnote, TextStyle::caption, content_)),
      problem_(plainLabel(QString(), TextStyle::callout, content_)) {
    setObjectName(QStringLiteral("SummaryStrip"));

    // An equal minimum and maximum of 0 makes the bar a busy indicator without a percentage.
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    bar_->setFixedSize(kProgressSize);
    bar_->setAccessibleName(kReading);
    auto* running = new QHBoxLayout(progress_);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(kTitleSpacing);
    running->addWidget(bar_);
    running->addWidget(reading_);

    close_->setAutoRaise(true);
    close_->setIconSize(QSize(kCloseIconSize, kCloseIconSize));
    close_->setToolTip(kHide);
    close_->setAccessibleName(kHide);
    start_->setToolTip(kStartHelp);
    connect(close_, &QToolButton::clicked, summary_, &SummaryModel::resetSummary);
    connect(start_, &QPushButton::clicked, summary_, &SummaryModel::summarize);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(kTitleSpacing);
    titleRow->addWidget(sparkles_, 0, Qt::AlignVCenter);
    titleRow->addWidget(title_, 0, Qt::AlignVCenter);
    titleRow->addWidget(caption_, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    // These three share the trailing place, and follow decides which of them shows. The running
    // indicator and the close button exclude each other, as one needs summarizing to be true and
    // the other false.
    titleRow->addWidget(progress_, 0, Qt::AlignVCenter);
    titleRow->addWidget(close_, 0, Qt::AlignVCenter);
    titleRow->addWidget(start_, 0, Qt::AlignVCenter);

    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(kRowSpacing);
    footnote_->setWordWrap(true);
    problem_->setWordWrap(true);

    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(kSideMargin, kTopBottomMargin, kSideMargin, kTopBottomMargin);
    column->setSpacing(kRowSpacing);
    column->addLayout(titleRow);
    column->addWidget(linesBox_);
    column->addWidget(footnote_);
    column->addWidget(problem_);
    column->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    // With no margins or spacing out here, hiding content_ leaves no empty band; the visible
    // padding belongs to the column inside it.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(content_);

    // The loop compiles only while the listed signals have the same signature, since the list
    // needs a single pointer type. A signal with other arguments needs a connect of its own.
    for (auto signal : {&SummaryModel::summaryAIChanged, &SummaryModel::aiStatusChanged,
                        &SummaryModel::summaryChanged, &SummaryModel::summarizingChanged,
                        &SummaryModel::summaryProblemChanged})
        connect(summary_, signal, this, &SummaryStrip::follow);
    // Back from starting a model server elsewhere: look again, so the strip
    // can come (or its sentence go) without a new comparison.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // Asks only when the answer can matter: the application has just turned active,
                // the window is on screen, there is a comparison and summaryAI holds.
                if (state == Qt::ApplicationActive && window()->isVisible() && comparison_ &&
                    summary_->summaryAI())
                    summary_->readAIStatus();
            });
    applyColors();
    follow();
}

// Clearing shown_ makes follow rebuild the rows even if the summary's points are equal to the ones
// before, because their places must be looked up in the new comparison.
void SummaryStrip::setComparison(models::ComparisonRef comparison) {
    comparison_ = std::move(comparison);
    shown_.reset(); // the places belong to the comparison
    follow();
}

// The limit counts places found, not ids tried. For the ids 4, 9, 12 and 15, where the comparison
// has no change 9 and the others have blocks, the result names 4 and 12, and 15 is never looked
// up. The text is empty if no id leads to a block.
QString SummaryStrip::placesText(const Comparison& comparison, const QList<int>& changes) {
    QStringList places;
    for (const int id : changes) {
        if (places.size() >= kPlacesShown)
            break;
        const std::optional<Change> change = comparison.change(id);
        if (!change)
            continue;
        if (const std::optional<Block> block = change->block())
            places.append(block->shortLocation());
    }
    return places.join(QStringLiteral(", "));
}

// The null check comes first because the count is read through the comparison. Without a
// comparison the strip offers nothing.
bool SummaryStrip::offered() const {
    return comparison_ && summary_->offersSummaryStrip(comparison_->changes().size());
}

// Safe to call at any time and as often as needed, as it derives every visibility from the models.
// When the strip is not offered it returns before touching the rows, and shown_ still names what
// they were built from, so the next offered call can tell whether to rebuild.
void SummaryStrip::follow() {
    const bool offered = this->offered();
    content_->setVisible(offered);
    if (!offered)
        return;
    const models::SummaryPoints& summary = summary_->summary();
    const std::optional<QString> problem = summary_->summaryNotice();
    // An absent summary and an empty one differ. With an empty list the caption shows, and so does
    // the close button once nothing runs, but the lines and the footnote stay hidden because
    // hasLines is false.
    caption_->setVisible(summary.has_value() || summary_->summaryProblem().has_value());
    progress_->setVisible(summary_->summarizing());
    close_->setVisible(!summary_->summarizing() && summary.has_value());
    start_->setVisible(summary_->offersSummaryStart());
    // Several signals can arrive for one change of the model. Comparing first keeps the row
    // widgets, and with them hover and keyboard focus, while the points stay the same.
    if (summary != shown_) {
        shown_ = summary;
        rebuildLines();
    }
    const bool hasLines = summary && !summary->isEmpty();
    linesBox_->setVisible(hasLines);
    footnote_->setVisible(hasLines);
    problem_->setText(problem.value_or(QString()));
    problem_->setVisible(problem.has_value());
}

// Deletes the old rows at once, which also takes them out of the layout and ends their
// connections, then makes one row per point in the summary's order. It must run after shown_ is
// set, since it reads the points from there.
void SummaryStrip::rebuildLines() {
    for (SummaryLineRow* row : rows_)
        delete row;
    rows_.clear();
    if (!shown_ || !comparison_)
        return;
    for (const SummaryPoint& point : *shown_) {
        auto* row = new SummaryLineRow(point, placesText(*comparison_, point.changes), linesBox_);
        // The ids are captured by value because the point lives in shown_, which the next summary
        // replaces. A line with the changes 7 and 3 selects 7, the first in the list and not the
        // lowest; a line without changes passes an empty selection.
        connect(row, &SummaryLineRow::clicked, model_, [this, changes = point.changes] {
            model_->setSelected(changes.isEmpty() ? std::nullopt
                                                  : std::optional<int>(changes.first()));
        });
        lines_->addWidget(row);
        rows_.append(row);
    }
}

void SummaryStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asked after the show completes: an answer that hides the strip must
    // not come inside its own show.
    QMetaObject::invokeMethod(
        this, [this] { summary_->readAIStatus(); }, Qt::QueuedConnection);
}

void SummaryStrip::paintEvent(QPaintEvent*) {
    // The strip itself can be on screen while its content is hidden, and must then leave no tint.
    if (!content_->isVisible())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), resolved(WindowColor::accent, palette(), kBackgroundOpacity));
}

void SummaryStrip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

// The close icon is drawn in a fixed colour taken from the palette, so it has to be made again
// whenever the palette changes.
void SummaryStrip::applyColors() {
    setTextColor(caption_, WindowColor::secondary);
    setTextColor(reading_, WindowColor::secondary);
    setTextColor(footnote_, WindowColor::secondary);
    setTextColor(problem_, WindowColor::valueChange);
    close_->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"),
                                  resolved(WindowColor::secondary, palette())));
}

} // namespace vellumet::views
