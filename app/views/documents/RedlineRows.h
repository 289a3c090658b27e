#pragma once

// What the side-by-side view and the inline redline show for each row, as
// plain values with no widget or font in them, so the tables of both views
// test without a display:
// - sideBySideRow: one comparison row as two cells (meta line and styled
//   text), its kind colour, tint, leading bar, selection and spoken label;
// - inlineParagraph: one redline paragraph as its caption, styled text,
//   selection and spoken label;
// - SideBySideRows and InlineParagraphs: list models over the shown
//   comparison or AppModel.redline that follow AppModel.selected and
//   AppModel.search and tell the row views which rows changed (the roles
//   of VirtualRowView, kSearchRole for a new search).
//
// Texts are built without the search (a row's layout does not depend on
// it); searchMatches gives the ranges a view highlights over them, which is
// what redlineText and highlightMatches would have styled. The functions
// keep nothing; the models keep the comparison or redline they show alive.

#include "models/AppModel.h"
#include "views/common/RedlineText.h"
#include "views/common/StyledRuns.h"
#include "views/common/VirtualRowView.h"

#include <QAbstractListModel>
#include <QHash>
#include <optional>

namespace vellumet::views {

// dataChanged role: the search text changed (only highlights move).
inline constexpr int kSearchRole = kRowSelectedRole - 1;

// The tint of a changed row or paragraph, selected and not.
inline constexpr double kSelectedTintOpacity = 0.1;
inline constexpr double kRowTintOpacity = 0.05;

// The colour of a change's kind: the row tint and leading bar.
WindowColor kindColor(Change::Kind kind);

// The ranges of `text` a search marks, as highlightMatches finds them.
QList<std::pair<qsizetype, qsizetype>> searchMatches(const QString& text, QStringView search);

struct RowCell {
    QString location; // Block.shortLocation, verbatim
    bool ocr = false;
    std::optional<QString> note; // "Moved to …" / "Moved from …", in movedColor
    bool heading = false;        // semibold text
    StyledRuns text;

    friend bool operator==(const RowCell&, const RowCell&) = default;
};

struct SideBySideRow {
    std::optional<Change> change;         // absent for unchanged rows
    std::optional<WindowColor> kindColor; // with a change
    double tintOpacity = 0;               // 0 without a change
    bool selected = false;
    std::optional<RowCell> left; // absent: an empty cell
    std::optional<RowCell> right;
    QString label; // what assistive technology reads

    bool leadingBar() const { return kindColor.has_value(); }
};

// Row `row` of the comparison, its texts highlighted for `search`.
SideBySideRow sideBySideRow(const Comparison& comparison, int row, std::optional<int> selected,
                            QStringView search);

struct InlineParagraph {
    bool selected = false;
    std::optional<QString> caption; // the label, when present
    std::optional<QString> note;    // in movedColor
    bool heading = false;           // title-3, semibold
    StyledRuns text;
    QString label;

    bool hasCaption() const { return caption || note; }
};

InlineParagraph inlineParagraph(const RedlineParagraph& paragraph, std::optional<int> selected,
                                QStringView search);

// The rows of one redline view over AppModel: selection and search are
// followed here, each row's content by the subclass.
class RedlineRowsModel : public QAbstractListModel {
    Q_OBJECT

public:
    QVariant data(const QModelIndex& index, int role) const override;

    models::AppModel* app() const { return app_; }
    // The change a row shows; none for unchanged rows (or a change index
    // outside the comparison).
    virtual std::optional<int> changeOfRow(int row) const = 0;
    // The row with this Row.id (a change's `row`), or -1.
    virtual int rowOfRowId(int rowId) const = 0;
    // The comparison whose changes the rows name.
    virtual const Comparison* comparison() const = 0;
    // The row the selection scroll aims at for this change index, or -1.
    int rowOfChange(std::optional<int> change) const;
    bool isSelected(int row) const;

protected:
    // `traits`: whether rows tell assistive technology "button" and
    // "selected" (side-by-side rows do, inline paragraphs do not).
    RedlineRowsModel(models::AppModel* app, bool traits, QObject* parent);
    virtual QString label(int row) const = 0;
    // Indexes the rows by change; call after the rows change.
    void indexChanges();

private:
    void followSelection();
    void followSearch();

    models::AppModel* app_;
    bool traits_;
    std::optional<int> shownSelection_;
    QHash<int, QList<int>> rowsOfChange_;
};

class SideBySideRows : public RedlineRowsModel {
    Q_OBJECT

public:
    SideBySideRows(models::AppModel* app, models::ComparisonRef comparison,
                   QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    std::optional<int> changeOfRow(int row) const override;
    int rowOfRowId(int rowId) const override;
    const Comparison* comparison() const override { return comparison_.get(); }

    // The row without search highlights (its layout), and the row's block
    // texts' lengths for estimates.
    SideBySideRow row(int row) const;
    const Row& rowAt(int row) const { return comparison_->rows()[row]; }

protected:
    QString label(int row) const override;

private:
    models::ComparisonRef comparison_;
};

class InlineParagraphs : public RedlineRowsModel {
    Q_OBJECT

public:
    explicit InlineParagraphs(models::AppModel* app, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    std::optional<int> changeOfRow(int row) const override;
    int rowOfRowId(int rowId) const override;
    const Comparison* comparison() const override { return app()->comparison().get(); }

    InlineParagraph paragraph(int row) const;
    const RedlineParagraph& paragraphAt(int row) const { return paragraphs_[row]; }

protected:
    QString label(int row) const override;

private:
    void follow();

    QList<RedlineParagraph> paragraphs_;
};

} // namespace vellumet::views
