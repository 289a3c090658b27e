#pragma once

// A one-pixel horizontal rule between stacked parts of a window, in the
// palette's text colour made faint, so it follows the appearance.

#include <QWidget>

namespace vellumet::views {

class Divider : public QWidget {
    Q_OBJECT

public:
    explicit Divider(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vellumet::views
