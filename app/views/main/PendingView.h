#pragma once

// A stand-in for a window part that is not built yet: it holds the part's
// place in the layout, says its name, and does nothing else. Each one is
// replaced by the real view as that view arrives.

#include <QWidget>

namespace vellumet::views {

class PendingView : public QWidget {
    Q_OBJECT

public:
    // `name`: the class the real view will have ("SideBySideView").
    explicit PendingView(const QString& name, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {200, 60}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vellumet::views
