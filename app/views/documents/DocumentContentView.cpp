/*
 * Assembles the document window and keeps it in step with the model through signals. A new
 * comparison runs follow(), which picks the start page or the comparison column and then refreshes
 * the strip and the view. A change of mode alone replaces only the view, and news from the summary
 * model touches only the strip. Keyboard focus is carried over by hand, because the widget that
 * held it is hidden or replaced.
 */
#include "views/documents/DocumentContentView.h"

#include "views/common/Divider.h"
#include "views/common/SplitLayout.h"
#include "views/documents/ChangeListView.h"
#include "views/documents/DocumentHeader.h"
#include "views/documents/InlineRedlineView.h"
#include "views/documents/SideBySideView.h"
#include "views/documents/StartView.h"
#include "views/documents/SummaryStrip.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace vellumet::views {

using models::AppModel;
using models::ViewMode;

bool showsSummaryStrip(const AppModel& model) {
    // The comparison is tested first because the second operand reads its changes.
    return model.comparison() &&
           model.summaryModel()->offersSummaryStrip(model.comparison()->changes().size());
}

// Members are initialised in the order the class declares them: column_ has to come before the
// header, strip, divider and views that take it as parent. The motion argument is moved from, so
// later initialisers read motion_ instead.
DocumentContentView::DocumentContentView(AppModel* model,
                                         std::shared_ptr<const MotionPreference> motion,
                                         QWidget* parent)
    : QSplitter(parent), model_(model), motion_(std::move(motion)),
      changeList_(new ChangeListView(model, motion_)), detail_(new QStackedWidget),
      start_(new StartView(model)), column_(new QWidget),
      header_(new DocumentHeader(model, model->comparison(), column_)),
      strip_(new SummaryStrip(model, model->comparison(), column_)),
      stripDivider_(new Divider(column_)), views_(new QStackedWidget(column_)) {
    auto* stack = new QVBoxLayout(column_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(header_);
    stack->addWidget(new Divider(column_));
    stack->addWidget(strip_);
    stack->addWidget(stripDivider_);
    // The only entry with a stretch factor, so the view takes the spare height.
    stack->addWidget(views_, 1);
    detail_->addWidget(start_);
    detail_->addWidget(column_);
    arrangeSidebar(this, changeList_, detail_);

    connect(model_, &AppModel::comparisonChanged, this, &DocumentContentView::follow);
    connect(model_, &AppModel::modeChanged, this, &DocumentContentView::followViewMode);
    for (auto signal :
         {&models::SummaryModel::summaryAIChanged, &models::SummaryModel::aiStatusChanged,
          &models::SummaryModel::summaryProblemChanged})
        connect(model_->summaryModel(), signal, this, &DocumentContentView::followStrip);
    // The signals report later changes only; this call sets up the first state.
    follow();
}

void DocumentContentView::follow() {
    QWidget* shown = model_->comparison() ? column_ : static_cast<QWidget*>(start_);
    // A comparison replacing the start page gets the focus the page held
    // (the samples or Compare button), so typing goes to the rows.
    const bool focusMoves =
        shown == column_ && shown != detail_->currentWidget() && holdsFocus(start_);
    // The focus is checked above, before the switch, because hiding the start page takes the focus
    // from it.
    detail_->setCurrentWidget(shown);
    strip_->setComparison(model_->comparison());
    followStrip();
    followViewMode();
    // Has to follow followViewMode(), which makes the view that receives the focus. That method
    // moves the focus only from an old view, not from the start page.
    if (focusMoves)
        focusRows();
}

void DocumentContentView::focusRows() {
    if (sideBySide_)
        sideBySide_->rowView()->setFocus(Qt::OtherFocusReason);
    else if (inline_)
        inline_->setFocus(Qt::OtherFocusReason);
}

// The strip and its divider are shown and hidden together, so no line is left without a strip.
void DocumentContentView::followStrip() {
    const bool shown = showsSummaryStrip(*model_);
    strip_->setVisible(shown);
    stripDivider_->setVisible(shown);
}

void DocumentContentView::followViewMode() {
    // A view of its own for each comparison and each switch of mode: the
    // side-by-side view centres the selection when it first shows, the
    // inline view starts at the top.
    QWidget* old = views_->currentWidget();
    // The new view takes the focus the old one held.
    const bool focusMoves = holdsFocus(old);
    // Both are cleared before one is made, so at most one is set; focusRows() and the accessors
    // rely on that.
    sideBySide_ = nullptr;
    inline_ = nullptr;
    if (model_->mode() == ViewMode::inline_)
        inline_ = new InlineRedlineView(model_, motion_);
    else
        sideBySide_ = new SideBySideView(model_, model_->comparison(), motion_);
    QWidget* shown = inline_ ? static_cast<QWidget*>(inline_) : sideBySide_;
    views_->addWidget(shown);
    views_->setCurrentWidget(shown);
    // removeWidget() takes the old view out of the stack but leaves it a child widget, so it is
    // hidden here. deleteLater() keeps it alive until control is back in the event loop.
    if (old) {
        views_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    if (focusMoves)
        focusRows();
}

} // namespace vellumet::views
