#pragma once

// The document window: the change list as sidebar beside a detail column
// that shows the start page until a comparison exists, then, stacked with
// no spacing: the document header, a divider, the summary strip with a
// second divider (while SummaryModel::offersSummaryStrip allows it for the
// comparison's changes, counted without filter or search), and the
// side-by-side view or the inline redline by the view mode. It keeps no
// state: every part follows AppModel.

#include "models/AppModel.h"
#include "views/common/MotionPreference.h"

#include <QSplitter>
#include <memory>

class QStackedWidget;

namespace vellumet::views {

class DocumentHeader;
class InlineRedlineView;
class SideBySideView;
class StartView;
class SummaryStrip;

// Whether the summary strip stands in the detail column.
bool showsSummaryStrip(const models::AppModel& model);

class DocumentContentView : public QSplitter {
    Q_OBJECT

public:
    DocumentContentView(models::AppModel* model, std::shared_ptr<const MotionPreference> motion,
                        QWidget* parent = nullptr);

    QWidget* changeList() const { return changeList_; }
    StartView* startView() const { return start_; }
    QWidget* comparisonColumn() const { return column_; }
    DocumentHeader* header() const { return header_; }
    SummaryStrip* summaryStrip() const { return strip_; }
    // The view shown for the view mode; the other is null.
    SideBySideView* sideBySide() const { return sideBySide_; }
    InlineRedlineView* inlineRedline() const { return inline_; }

private:
    void follow();
    void followStrip();
    void followViewMode();
    // The keyboard focus to the comparison's rows.
    void focusRows();

    models::AppModel* model_;
    std::shared_ptr<const MotionPreference> motion_;
    QWidget* changeList_;
    QStackedWidget* detail_;
    StartView* start_;
    QWidget* column_;
    DocumentHeader* header_;
    SummaryStrip* strip_;
    QWidget* stripDivider_;
    QStackedWidget* views_;
    SideBySideView* sideBySide_ = nullptr;
    InlineRedlineView* inline_ = nullptr;
};

} // namespace vellumet::views
