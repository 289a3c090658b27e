#pragma once

// The strip above a document comparison: one FileBadge per compared
// document (original left, revised right) with the swap button between
// them, then one line per note the readers left ("Original: …",
// "Revised: …"). It shows the comparison's own documents, not the model's,
// so after a swap the badges change only when the new comparison arrives.
// The one action, the swap, is the model's.

#include "models/AppModel.h"
#include "views/common/ComparedFiles.h"

#include <QWidget>
#include <optional>

class QLabel;
class QToolButton;

namespace vellumet::views {

class SymbolView;

// One document described: its kind as an icon, the side in capitals, the
// name on one line shortened in the middle, its kind and pages, and an
// "OCR" tag when some pages were recognised.
class FileBadge : public SideBadge {
    Q_OBJECT

public:
    FileBadge(models::Side side, const ExtractedDocument& doc, QWidget* parent = nullptr);

    QLabel* kindAndPages() const { return info(); }
    // Null without recognised pages.
    QLabel* ocrTag() const { return ocr_; }

protected:
    void applyColors() override;

private:
    QLabel* ocr_ = nullptr;
};

class DocumentHeader : public QWidget {
    Q_OBJECT

public:
    DocumentHeader(models::AppModel* model, models::ComparisonRef comparison,
                   QWidget* parent = nullptr);

    // Shows another comparison; none keeps the one shown.
    void setComparison(models::ComparisonRef comparison);
    FileBadge* badge(models::Side side) const;
    QToolButton* swapButton() const { return swap_; }
    // Each note line as (symbol, text), in order.
    QList<std::pair<SymbolView*, QLabel*>> noteLines() const { return notes_; }

private:
    void rebuild();

    models::AppModel* model_;
    models::ComparisonRef comparison_;
    // Everything shown, made again for each comparison.
    QWidget* body_ = nullptr;
    FileBadge* original_ = nullptr;
    FileBadge* revised_ = nullptr;
    QToolButton* swap_ = nullptr;
    QList<std::pair<SymbolView*, QLabel*>> notes_;
    // The model's note on documents kept as read, as last shown.
    std::optional<QString> keptNote_;
};

} // namespace vellumet::views
