#pragma once

// The settings window: the comparison options of both modes, the switch
// that offers the change summary, and what the application does with the
// user's files, on two tabs, "Compare" and "Privacy". It keeps nothing of
// its own but the chosen tab (the user default "settingsTab", "compare"
// when nothing or anything else is stored): every control reads and writes
// a field of AppModel or of its SheetModel or SummaryModel, so a change here
// acts at once, as the same change from a menu does, and a change from a
// menu shows here at once. Controls are set from the models with their
// signals blocked.
//
// Each time the Compare tab comes into view (the window opens on it, or
// the user switches to it) SummaryModel is asked to read the on-device
// model's availability again; the answer comes later, on a worker's time,
// and the tab follows SummaryModel::aiStatus. The summary section, and the Privacy
// tab's paragraph on the summary, show while the model is available or the
// user can make it so (summaryInSettings): the switch works only while it
// is available, the model server's address field is checked as it is typed
// (a refused address is not taken, and a sentence says why), and an
// unavailable model's reason shows in orange. While VELLUMET_MODEL_SERVER is
// set, the field shows its address, read-only, and says that it wins.
//
// Main thread only. The window is parentless, 560 wide and as tall as the
// taller tab needs (within the screen: there the tabs scroll), following
// sections shown and hidden; not resizable, with its own "Close Window";
// closing it deletes it. The update bar, while it is in this window, sits
// above the tabs and the window grows by its height.

#include "models/AppModel.h"
#include "views/common/ToleranceField.h"

#include <QTabWidget>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace vellumet::models {
class UserDefaults;
}

namespace vellumet::views {

inline const QString kSettingsTabKey = QStringLiteral("settingsTab");

class SettingsView : public QTabWidget {
    Q_OBJECT

public:
    // `defaults`: where the chosen tab is kept; none keeps it nowhere.
    SettingsView(models::AppModel* model, std::shared_ptr<models::UserDefaults> defaults,
                 QWidget* parent = nullptr);

    QScrollArea* compareForm() const { return compare_; }
    QScrollArea* privacyForm() const { return privacy_; }
    // The check box titled `title` on the Compare tab; null for none.
    QCheckBox* toggle(const QString& title) const;
    ToleranceField* toleranceField() const { return tolerance_; }
    QWidget* summarySection() const { return summarySection_; }
    QCheckBox* summaryToggle() const { return summaryToggle_; }
    QLineEdit* serverField() const { return serverField_; }
    QLabel* serverNote() const { return serverNote_; }
    QLabel* serverRefusal() const { return serverRefusal_; }
    QLabel* summaryStatus() const { return summaryStatus_; }
    QLabel* privacySummaryParagraph() const { return privacySummary_; }
    // The height that shows the taller tab whole at the window's width.
    int wholeHeight() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* buildCompareForm();
    QScrollArea* buildPrivacyForm();
    void tabChosen(int index);
    void refreshAvailability();
    void showDocumentOptions();
    void showSheetOptions();
    void showSummary();
    void serverTyped(const QString& text);
    void showModelServer();

    models::AppModel* model_;
    std::shared_ptr<models::UserDefaults> defaults_;
    QScrollArea* compare_ = nullptr;
    QScrollArea* privacy_ = nullptr;
    QList<QCheckBox*> documentBoxes_;
    QList<QCheckBox*> sheetBoxes_;
    ToleranceField* tolerance_ = nullptr;
    QWidget* summarySection_ = nullptr;
    QCheckBox* summaryToggle_ = nullptr;
    QLineEdit* serverField_ = nullptr;
    QLabel* serverNote_ = nullptr;
    QLabel* serverRefusal_ = nullptr;
    QLabel* summaryStatus_ = nullptr;
    QLabel* privacySummary_ = nullptr;
};

class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    SettingsWindow(models::AppModel* model, std::shared_ptr<models::UserDefaults> defaults);

    SettingsView* view() const { return view_; }

    // Placed wholly on the screen area `available` (a screen's free area):
    // centred, and on a screen shorter than the window, shorter (the tabs
    // scroll) and at its top. Until then, the primary screen's area bounds
    // its height.
    void fitTo(const QRect& available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitHeight();

    SettingsView* view_;
    QRect available_;
};

// The one settings window, created when none is open (with the model's
// user defaults), brought to the front and activated; returns it.
SettingsWindow* openSettingsWindow(models::AppModel* model);

} // namespace vellumet::views
