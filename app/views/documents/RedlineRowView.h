#pragma once

// The row view both comparison views are built on: a VirtualRowView over
// a RedlineRowsModel that follows AppModel.
// - A click inside a row's click area (the painter's) on a row with a
//   change sets AppModel.selected to it; elsewhere nothing happens (the
//   selection is never cleared here). The accessibility press does the same.
// - Each new AppModel.selected scrolls its row to the middle, gliding for
//   kFollowScrollMs unless motion is reduced; a cleared selection, or one
//   outside the comparison, does not scroll. With FirstShow::centre the
//   selection present when the view first shows is centred at once.
// - A double-click on a text opens a read-only editor over it, so the text
//   can be selected and copied; Escape, leaving it or a scroll closes it.
// The view owns its rows model and painter; it keeps no state of AppModel's.

#include "views/common/VirtualRowView.h"
#include "views/documents/RedlineRows.h"

#include <QPointer>
#include <QTextEdit>
#include <optional>

namespace vellumet::views {

// A text a double-click can open: where it stands in the row and what it
// shows.
struct RowText {
    QRect rect; // row coordinates
    StyledRuns text;
    QFont font;
};

class RedlinePainter : public RowPainter {
public:
    // The part of the row that takes clicks (row coordinates).
    virtual QRect clickArea(const RowLayout& layout, int width) const {
        return QRect(0, 0, width, layout.height);
    }
    // The text under a point of the row (row coordinates), if any.
    virtual std::optional<RowText> textAt(const RowLayout& layout, QPoint point) const = 0;
    // Selection and search only repaint.
    bool changesLayout(const QList<int>& roles) const override;
};

// The font figures row estimates use, from a view's font: worked out on
// the first call for a font and kept until another font is asked for (GUI
// thread only), so estimating every row costs no font lookups.
struct EstimateFonts {
    double bodyChar = 1; // average character width
    int bodyLine = 0;    // line spacing
    double title3Char = 1;
    int title3Line = 0;
    int caption2Line = 0; // height of a caption-2 line
};
const EstimateFonts& estimateFonts(const QFont& viewFont);
// Wrapped lines leave the end of most lines empty: estimates count this
// many characters' room per character (sample documents at 1240 px).
inline constexpr double kEstimatedWrapWaste = 1.08;

// Lays out a styled text at `width` with `leading` extra pixels between
// lines; `height` receives the laid-out height (one line for an empty text).
std::unique_ptr<QTextLayout> layOutText(const StyledRuns& text, const QFont& font,
                                        const QPalette& palette, int width, int leading,
                                        int* height);
// Draws a laid-out text at `position` with the search matches of the
// current search on the accent at kMatchOpacity.
void drawText(QPainter& painter, const QTextLayout& layout, QPointF position, const QString& search,
              const QPalette& palette);

class RedlineRowView : public VirtualRowView {
    Q_OBJECT

public:
    enum class FirstShow { centreSelection, stay };

    RedlineRowView(RedlineRowsModel* rows, std::unique_ptr<RedlinePainter> painter,
                   std::shared_ptr<const MotionPreference> motion, FirstShow firstShow,
                   QWidget* parent = nullptr);

    RedlineRowsModel* rows() const { return rows_; }
    // The open double-click editor, or null.
    QTextEdit* textEditor() const { return editor_; }
    void pressRow(int row) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void rowsRebuilt() override;

private:
    RedlinePainter& redlinePainter() const;
    // The row under a viewport point whose click area holds it, or -1.
    int clickedRow(QPoint point);
    void followSelection();
    void openEditor(int row, QPoint point);
    void closeEditor();

    RedlineRowsModel* rows_;
    bool centreOnShow_;
    int pressedRow_ = -1;
    QPointer<QTextEdit> editor_;
};

} // namespace vellumet::views
