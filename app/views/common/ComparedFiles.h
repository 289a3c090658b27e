#pragma once

// The parts both comparison headers are made of: a badge per compared file
// (its kind as an icon, accented on the revised side; the side in
// capitals; the name on one line shortened in the middle; a line on its
// kind and size), the swap button that stands between the two badges, and
// the note lines under them. The owner connects the swap button to its
// model. Main thread only.

#include "models/Modes.h"
#include "views/common/WindowColors.h"

#include <QKeySequence>
#include <QWidget>
#include <utility>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QToolButton;

namespace vellumet::views {

class MiddleElidedLabel;
class SymbolView;

// The keys of the Swap command, named in the swap button's help text.
QKeySequence swapKeys();

// One compared file described; one element to assistive technology, named
// by its side, its name and its info line.
class SideBadge : public QWidget {
    Q_OBJECT

public:
    SymbolView* icon() const { return icon_; }
    QLabel* sideTitle() const { return side_; }
    MiddleElidedLabel* name() const { return name_; }

protected:
    // `symbolName` is the icon of the file's kind, `iconSize` its size.
    SideBadge(models::Side side, const QString& symbolName, int iconSize, const QString& name,
              const QString& info, QWidget* parent);

    QLabel* info() const { return info_; }
    // The info line's row: a badge adds its tags after the info.
    QHBoxLayout* infoRow() const { return infoRow_; }

    void changeEvent(QEvent* event) override;
    // The side title and the info in the secondary colour; again whenever
    // the palette changes.
    virtual void applyColors();

private:
    SymbolView* icon_;
    QLabel* side_;
    MiddleElidedLabel* name_;
    QLabel* info_;
    QHBoxLayout* infoRow_;
};

// The swap button, with its symbol, help text and spoken name.
QToolButton* makeSwapButton(QWidget* parent);
// The two badges on one row, the swap button between them.
QHBoxLayout* badgeRow(QWidget* original, QToolButton* swap, QWidget* revised);
// A note line added to `column`: `symbolName`, then the text wrapping beside
// it, both in `color`. Returns the symbol and the text.
std::pair<SymbolView*, QLabel*> addNoteLine(QBoxLayout* column, const QString& symbolName,
                                            WindowColor color, const QString& text,
                                            QWidget* parent);

} // namespace vellumet::views
