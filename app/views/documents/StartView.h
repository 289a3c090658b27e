#pragma once

// The document window's page before there is a comparison: the shared start
// page over the AppModel's documents, with the note on what is compared and
// the switch to spreadsheets in its small print. It shows what the AppModel
// holds and every action is a call into it (see StartPage).

#include "views/common/StartPage.h"

namespace vellumet::views {

class StartView : public StartPage {
    Q_OBJECT

public:
    explicit StartView(models::AppModel* model, QWidget* parent = nullptr);

    QPushButton* switchButton() const { return switch_; }

private:
    void refreshSlot(models::Side side);
    void refreshCompare();

    QPushButton* switch_;
};

} // namespace vellumet::views
