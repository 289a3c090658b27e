#pragma once

// One drop slot of a start page: a rounded, painted panel with a symbol, the
// side's title, the file's name and information line (or a hint while the
// side is empty) and a button that opens the file chooser. The page fills it
// with a SlotContent whenever its side's file changes; the slot keeps no
// file of its own.
//
// It accepts a drag only when the drag carries at least one local file, and
// hands on only the local files of a drop: a link from a browser would make
// the page fetch over the network, which the application never does. While
// such a drag hovers the slot is "targeted" (accent fill and stroke); the
// dashed border follows only whether the side is empty.

#include "views/common/WindowColors.h"

#include <QList>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vellumet::views {

class MiddleElidedLabel;
class SymbolView;

// What a slot shows; `name` empty means the side has no file, so `hint`
// stands in for the name and the information line.
struct SlotContent {
    QString symbol;
    QString title;
    QString name;
    QString info;
    QString hint;
    QString buttonTitle;
    bool dashed = false;
    QString accessibleLabel;
};

// Of the dropped URLs, the local files, in the order delivered.
QList<QUrl> localFiles(const QList<QUrl>& urls);

// The border's geometry: corners, line width and the dash (6 drawn, 4 left
// out, in points; Qt counts a dash pattern in line widths).
inline constexpr qreal kSlotCornerRadius = 14;
inline constexpr qreal kSlotLineWidth = 1.5;
inline constexpr qreal kSlotDash = 6;
inline constexpr qreal kSlotGap = 4;

class DropSlotWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool targeted READ targeted)
    Q_PROPERTY(QString symbolName READ symbolName)

public:
    // `symbolTint`: the accent for the revised side, secondary for the
    // original.
    explicit DropSlotWidget(WindowColor symbolTint, QWidget* parent = nullptr);

    void setContent(const SlotContent& content);
    const SlotContent& content() const { return content_; }
    bool targeted() const { return targeted_; }
    QString symbolName() const { return content_.symbol; }
    QPushButton* button() const { return button_; }

signals:
    void chooseRequested();
    // At least one local file, in the order delivered.
    void filesDropped(const QList<QUrl>& files);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);
    void applyColors();

    SlotContent content_;
    bool targeted_ = false;
    SymbolView* symbol_;
    QLabel* title_;
    MiddleElidedLabel* name_;
    QLabel* info_;
    QLabel* hint_;
    QPushButton* button_;
};

} // namespace vellumet::views
