#pragma once

// The progress panel over the main window's content while AppModel::busy
// holds a text: that text word for word over an indeterminate progress bar
// (a file name longer than the line breaks anywhere; past a few lines it is
// shortened in the middle, keeping its extension),
// and Cancel, which drops every running read, comparison and export
// (AppModel::cancelWork). It is a small child panel centred over its
// parent; it covers only its own rectangle, so the rest of the window stays
// usable. Hidden while the model is idle.

#include "models/AppModel.h"

#include <QWidget>

class QProgressBar;
class QPushButton;

namespace vellumet::views {

class MiddleElidedLabel;

class BusyOverlay : public QWidget {
    Q_OBJECT

public:
    // `parent`: the widget it is centred over.
    BusyOverlay(models::AppModel* model, QWidget* parent);

    MiddleElidedLabel* title() const { return title_; }
    QProgressBar* bar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void centre();

    models::AppModel* model_;
    MiddleElidedLabel* title_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

} // namespace vellumet::views
