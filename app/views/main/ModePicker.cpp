/*
 * Builds two segmented controls from the models' lists of modes and ties each to the app model in
 * both directions. A segment's index is its mode's position in allCompareModes() or
 * allViewModes(), so the same list makes the items, turns an activated index into a mode and turns
 * the model's mode back into an index. A choice goes to the model through the activated signal;
 * the model's change signal then calls follow(), which moves the control.
 */
#include "views/main/ModePicker.h"

#include "views/common/CommandKeys.h"

#include <QSignalBlocker>

namespace vellumet::views {

using models::AppModel;
using models::CompareMode;
using models::ViewMode;

namespace {

QString modeTitle(CompareMode mode) {
    return mode == CompareMode::documents ? QStringLiteral("Documents")
                                          : QStringLiteral("Spreadsheets");
}

QString modeSymbol(CompareMode mode) {
    return mode == CompareMode::documents ? QStringLiteral("doc.text")
                                          : QStringLiteral("tablecells");
}

QList<SegmentedControl::Item> modeItems() {
    QList<SegmentedControl::Item> items;
    for (CompareMode mode : models::allCompareModes())
        items.append({.title = modeTitle(mode), .symbolName = modeSymbol(mode)});
    return items;
}

QString viewTitle(ViewMode mode) {
    return mode == ViewMode::sideBySide ? QStringLiteral("Side by Side")
                                        : QStringLiteral("Inline Redline");
}

QString viewSymbol(ViewMode mode) {
    return mode == ViewMode::sideBySide ? QStringLiteral("rectangle.split.2x1")
                                        : QStringLiteral("text.alignleft");
}

QList<SegmentedControl::Item> viewItems() {
    QList<SegmentedControl::Item> items;
    for (ViewMode mode : models::allViewModes())
        items.append({.title = viewTitle(mode), .symbolName = viewSymbol(mode)});
    return items;
}

} // namespace

ModePicker::ModePicker(AppModel* model, QWidget* parent)
    : SegmentedControl(QStringLiteral("Compare"), modeItems(), parent), model_(model) {
    setToolTip(
        QStringLiteral("Compare documents (.docx, PDF) or spreadsheets (.xlsx, CSV, Numbers)"));
    connect(this, &SegmentedControl::activated, this,
            [this](int index) { model_->setCompareMode(models::allCompareModes().at(index)); });
    connect(model_, &AppModel::compareModeChanged, this, &ModePicker::follow);
    // The signal reports later changes only, so the mode the model already holds is read once
    // here.
    follow();
}

void ModePicker::follow() {
    // Whatever setCurrentIndex() emits is held back, so showing the model's mode cannot come back
    // to the model as a choice.
    const QSignalBlocker blocker(this);
    setCurrentIndex(int(models::allCompareModes().indexOf(model_->compareMode())));
}

ViewPicker::ViewPicker(AppModel* model, QWidget* parent)
    : SegmentedControl(QStringLiteral("View"), viewItems(), parent), model_(model) {
    // The key names come from the functions that also give the View menu its shortcuts, so the two
    // agree.
    setToolTip(QStringLiteral("Side by side (%1) or inline redline (%2)")
                   .arg(nativeKeys(sideBySideKeys()), nativeKeys(inlineRedlineKeys())));
    connect(this, &SegmentedControl::activated, this,
            [this](int index) { model_->setMode(models::allViewModes().at(index)); });
    connect(model_, &AppModel::modeChanged, this, &ViewPicker::follow);
    follow();
}

void ViewPicker::follow() {
    const QSignalBlocker blocker(this);
    setCurrentIndex(int(models::allViewModes().indexOf(model_->mode())));
}

} // namespace vellumet::views
