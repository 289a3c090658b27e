#pragma once

// The frame both change lists share: without a comparison only the "No
// comparison yet" placeholder; with one, from top to bottom the title and
// the chip grid, the search row, the "Show" picker, a divider, the list area
// (the owner's list or a placeholder in its place), a divider and the
// footer.
//
// The frame keeps no state of the model's: the owner writes what it shows
// (title, counts, filter, search text, footer, which placeholder) and hears
// what the user does through signals. Nothing the owner writes is echoed
// back as a signal, so a model that sets the search text never hears it
// again. A chip click asks for the chip's filter, or for all changes (filter
// 0) when the chip's filter is the current one.

#include "views/common/WindowColors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace vellumet::views {

class CountChip;
class EmptyStateView;

// A placeholder's three texts.
struct EmptyStateTexts {
    QString title;
    QString symbolName;
    QString description;
};

struct SidebarChip {
    QString title;
    WindowColor color = WindowColor::accent;
    int filter = 0; // the filter it selects, by position in the picker
};

struct SidebarTexts {
    EmptyStateTexts noComparison;
    QString searchPlaceholder;
    QStringList filterLabels; // the picker's entries; the first shows every change
};

// Chips in rows of adaptive columns: as many columns of at least the
// minimum width as fit, sharing the width, the gaps between them fixed.
// A column is never narrower than the widest count with an ellipsis after
// it, so counts show whole whatever their size. Hidden chips take no place.
class ChipGrid : public QWidget {
    Q_OBJECT

public:
    explicit ChipGrid(QWidget* parent = nullptr);

    void addChip(CountChip* chip);
    int columnCount() const;
    // After a chip was shown or hidden, or its count changed.
    void refresh();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<CountChip*> shownChips() const;
    int columnsFor(int width) const;
    int rowHeight() const;
    void place();

    QList<CountChip*> chips_;
};

class SidebarFrame : public QWidget {
    Q_OBJECT

public:
    // `list` is shown in the list area while the owner says so; the frame
    // takes it over.
    SidebarFrame(const SidebarTexts& texts, const QList<SidebarChip>& chips, QWidget* list,
                 QWidget* parent = nullptr);

    // Without a comparison only its placeholder shows.
    void setHasComparison(bool has);
    bool hasComparison() const { return hasComparison_; }
    void setTitle(const QString& title);
    void setChipCount(int chip, int count);
    void setChipShown(int chip, bool shown);
    // The current filter: the picker's entry and the chips' fills.
    void setFilter(int filter);
    void setSearchText(const QString& text);
    void setFooter(const QString& text);
    // The list, or a placeholder in its place.
    void showList();
    void showPlaceholder(const EmptyStateTexts& texts);
    bool listShown() const;
    // Moves the keyboard focus into the search field.
    void focusSearchField();

    QLabel* title() const { return title_; }
    ChipGrid* chipGrid() const { return chipGrid_; }
    CountChip* chip(int index) const { return chips_.at(index); }
    int chipCount() const { return int(chips_.size()); }
    QLineEdit* searchField() const { return search_; }
    QToolButton* clearButton() const { return clear_; }
    QComboBox* picker() const { return picker_; }
    EmptyStateView* placeholder() const { return placeholder_; }
    EmptyStateView* noComparisonPlaceholder() const { return noComparison_; }
    QLabel* footer() const { return footer_; }
    QWidget* list() const { return list_; }

signals:
    void filterChosen(int filter);
    void searchEdited(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
    QWidget* makeHeader(const QList<SidebarChip>& chips);
    QWidget* makeSearchRow(const SidebarTexts& texts);
    QWidget* makePicker(const SidebarTexts& texts);

    QList<SidebarChip> chipSpecs_;
    int filter_ = 0;
    bool hasComparison_ = false;

    QStackedWidget* states_;
    EmptyStateView* noComparison_;
    QWidget* content_;
    QLabel* title_ = nullptr;
    ChipGrid* chipGrid_ = nullptr;
    QList<CountChip*> chips_;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    QComboBox* picker_ = nullptr;
    QStackedWidget* listArea_ = nullptr;
    QWidget* list_;
    EmptyStateView* placeholder_ = nullptr;
    QLabel* footer_ = nullptr;
};

} // namespace vellumet::views
