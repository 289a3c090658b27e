#pragma once

// One symbol drawn in a window colour: the icons of rows, badges, empty
// states and search fields. It keeps the name it shows (symbolName), so
// tests read names, not pixels. It only decorates: it has no accessible
// name and takes no focus. The colour is resolved when painted, so a change
// of appearance shows at the next repaint.

#include "views/common/WindowColors.h"

#include <QWidget>

namespace vellumet::views {

class SymbolView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString symbolName READ symbolName WRITE setSymbolName)

public:
    // `size`: the side of the symbol's square in device-independent pixels.
    SymbolView(const QString& symbolName, WindowColor tint, int size, QWidget* parent = nullptr);

    QString symbolName() const { return symbolName_; }
    void setSymbolName(const QString& name);
    WindowColor tint() const { return tint_; }
    void setTint(WindowColor tint);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbolName_;
    WindowColor tint_;
    int size_;
};

} // namespace vellumet::views
