#pragma once

// A count chip: a count and a title on a rounded fill of the chip's colour,
// stronger while the chip's filter is the current one. It is a button: a
// click emits clicked(); what a click means (choosing the filter, or going
// back to all) is the owner's. It reads its count, title and state to
// assistive technology ("3 Inserted", with a hint of what a click does).
// The count is always drawn whole; a title that does not fit beside it is
// cut at its end with an ellipsis.

#include "views/common/WindowColors.h"

#include <QAbstractButton>

namespace vellumet::views {

// The fill of a chip, times its colour: while its filter is current, and
// otherwise.
inline constexpr double kActiveChipOpacity = 0.35;
inline constexpr double kChipOpacity = 0.14;

class CountChip : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(bool active READ isActive WRITE setActive)

public:
    CountChip(const QString& title, WindowColor color, QWidget* parent = nullptr);

    int count() const { return count_; }
    void setCount(int count);
    QString title() const { return title_; }
    WindowColor color() const { return color_; }
    bool isActive() const { return active_; }
    void setActive(bool active);

    // The title as drawn at the chip's width.
    QString shownTitle() const;

    // Whole count and title.
    QSize sizeHint() const override;
    // Whole count, and the title's first letter with an ellipsis.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void describe();
    int countWidth() const;

    QString title_;
    WindowColor color_;
    int count_ = 0;
    bool active_ = false;
};

} // namespace vellumet::views
