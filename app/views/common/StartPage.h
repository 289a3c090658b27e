#pragma once

// The layout both windows' start pages share: a heading and introduction,
// the two drop slots (original left, revised right) with the arrow between,
// the samples and Compare buttons, and the small print opening with the
// privacy line. A mode's page supplies its texts and what its actions call,
// fills the slots and adds the rest of its small print; it keeps no state
// beyond the slots' drag highlight.
//
// Every action is queued on the AppModel and never touches the page, so the
// page may be replaced (a comparison arrives, the mode changes) while the
// call runs. A drop of one file goes to the mode's `load`; a drop of several
// goes to the AppModel, which picks the mode by the first file. Compare is
// the page's default action: Return and Enter press it while it is enabled
// (setCompareReady) and only while focus is on the page.

#include "models/AppModel.h"
#include "views/common/TextStyles.h"

#include <QScrollArea>
#include <functional>

class QLabel;
class QPushButton;
class QShortcut;
class QVBoxLayout;

namespace vellumet::views {

class DropSlotWidget;

// What differs between the modes' pages; the actions run queued on the
// model after the page may be gone, so they capture the model, never it.
struct StartPageSetup {
    QString heading;
    QString introduction;
    int introductionWidth = 0;
    QString samplesTitle;
    std::function<void(models::Side)> choose;
    std::function<void(const QUrl&, models::Side)> load;
    std::function<void()> loadSamples;
    std::function<void()> compare;
};

// A plain-text label in the secondary colour, owned by `parent`.
QLabel* secondaryLabel(const QString& text, TextStyle style, QWidget* parent);

class StartPage : public QScrollArea {
    Q_OBJECT

public:
    DropSlotWidget* slot(models::Side side) const;
    QPushButton* samplesButton() const { return samples_; }
    QPushButton* compareButton() const { return compare_; }

protected:
    StartPage(models::AppModel* model, StartPageSetup setup, QWidget* parent);

    // Adds `widget` to the small print, below what is there already.
    void addSmallPrint(QWidget* widget, Qt::Alignment alignment = {});
    // Enables Compare and its keys.
    void setCompareReady(bool ready);

    models::AppModel* model_;

private:
    void drop(models::Side side, const QList<QUrl>& files);

    StartPageSetup setup_;
    DropSlotWidget* original_;
    DropSlotWidget* revised_;
    QPushButton* samples_;
    QPushButton* compare_;
    QVBoxLayout* smallPrint_;
    QShortcut* returnKey_;
    QShortcut* enterKey_;
};

} // namespace vellumet::views
