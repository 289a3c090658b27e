#pragma once

// The segmented control "Compare" that switches the main window between
// documents and spreadsheets: one segment per compare mode, at its natural
// size. Choosing a segment writes AppModel::compareMode and nothing else;
// the control follows the model's mode however it changes (a drop of a
// spreadsheet, a menu command).

#include "models/AppModel.h"
#include "views/common/SegmentedControl.h"

namespace vellumet::views {

class ModePicker : public SegmentedControl {
    Q_OBJECT

public:
    explicit ModePicker(models::AppModel* model, QWidget* parent = nullptr);

private:
    void follow();

    models::AppModel* model_;
};

// The segmented control "View" of the document toolbar: side by side or
// inline redline, written to AppModel::mode and following it.
class ViewPicker : public SegmentedControl {
    Q_OBJECT

public:
    explicit ViewPicker(models::AppModel* model, QWidget* parent = nullptr);

private:
    void follow();

    models::AppModel* model_;
};

} // namespace vellumet::views
