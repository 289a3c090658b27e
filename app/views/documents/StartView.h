#pragma once

// The document window's page before there is a comparison: a heading, the
// two drop slots (original left, revised right), the samples and Compare
// buttons, and the small print with the switch to spreadsheets. It keeps no
// state beyond the slots' drag highlight: it shows what the AppModel holds
// and every action is a call into it, queued on the model so the page may be
// replaced (a comparison arrives, the mode changes) while the call runs.
// Compare is the page's default action: Return presses it while it is
// enabled, and only while focus is on the page.

#include "models/AppModel.h"

#include <QScrollArea>

class QPushButton;
class QShortcut;

namespace vellumet::views {

class DropSlotWidget;

class StartView : public QScrollArea {
    Q_OBJECT

public:
    explicit StartView(models::AppModel* model, QWidget* parent = nullptr);

    DropSlotWidget* slot(models::Side side) const;
    QPushButton* samplesButton() const { return samples_; }
    QPushButton* compareButton() const { return compare_; }
    QPushButton* switchButton() const { return switch_; }

private:
    void refreshSlot(models::Side side);
    void refreshCompare();
    void drop(models::Side side, const QList<QUrl>& files);

    models::AppModel* model_;
    DropSlotWidget* original_;
    DropSlotWidget* revised_;
    QPushButton* samples_;
    QPushButton* compare_;
    QPushButton* switch_;
    QShortcut* returnKey_;
    QShortcut* enterKey_;
};

} // namespace vellumet::views
