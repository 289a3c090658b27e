#pragma once

// The strip between the document header and the documents that offers a
// short summary of the comparison: a title row whose trailing control starts
// the summary, shows that it runs, or hides the summary again; one row per
// summary line, each selecting the line's first change when clicked, with
// the places of its first two changes; a footnote on where the words come
// from; and the sentence of a summary that could not be made, or of a model
// server that does not answer, in orange. It shows what
// SummaryModel::offersSummaryStrip allows, nothing otherwise. Every time it
// comes on screen, and when the application turns active with the strip's
// window open, it asks SummaryModel to read the availability again; it
// never waits for the answer. It keeps no state: every part follows the
// models.

#include "models/AppModel.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vellumet::views {

class SymbolView;

// One summary line as a button over its whole row: a bullet, the text
// (wrapping), and the places of its changes at the trailing end.
class SummaryLineRow : public QAbstractButton {
    Q_OBJECT

public:
    SummaryLineRow(const SummaryPoint& point, const QString& places, QWidget* parent = nullptr);

    const SummaryPoint& point() const { return point_; }
    QLabel* textLabel() const { return text_; }
    QLabel* placesLabel() const { return places_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    SummaryPoint point_;
    QLabel* bullet_;
    QLabel* text_;
    QLabel* places_;
};

class SummaryStrip : public QWidget {
    Q_OBJECT

public:
    SummaryStrip(models::AppModel* model, models::ComparisonRef comparison,
                 QWidget* parent = nullptr);

    // The comparison the window shows; the strip's own gate counts its changes.
    void setComparison(models::ComparisonRef comparison);

    // The places of a line's changes: the short locations of the first two
    // that the comparison holds, joined with ", ".
    static QString placesText(const Comparison& comparison, const QList<int>& changes);

    // Whether the strip has anything to show (its own gate).
    bool offered() const;
    QWidget* content() const { return content_; }
    QLabel* title() const { return title_; }
    QLabel* caption() const { return caption_; }
    QPushButton* startButton() const { return start_; }
    QToolButton* closeButton() const { return close_; }
    QWidget* progress() const { return progress_; }
    QList<SummaryLineRow*> lineRows() const { return rows_; }
    QLabel* footnote() const { return footnote_; }
    QLabel* problem() const { return problem_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void follow();
    void rebuildLines();
    void applyColors();

    models::AppModel* model_;
    models::SummaryModel* summary_;
    models::ComparisonRef comparison_;
    QWidget* content_;
    SymbolView* sparkles_;
    QLabel* title_;
    QLabel* caption_;
    QWidget* progress_;
    QProgressBar* bar_;
    QLabel* reading_;
    QToolButton* close_;
    QPushButton* start_;
    QWidget* linesBox_;
    QVBoxLayout* lines_;
    QList<SummaryLineRow*> rows_;
    QLabel* footnote_;
    QLabel* problem_;
    // The lines the rows show, so an unchanged summary keeps its rows.
    models::SummaryPoints shown_;
};

} // namespace vellumet::views
