#pragma once

// The model of the document window and of the main window's mode: the two
// documents, their comparison and redline, the view mode, filter, search and
// selected change, the progress and error texts of both windows and the
// document options. It owns the one SheetModel and the one SummaryModel,
// which it tells each comparison stored.
//
// Every field is read and written on the main thread. Each observed field
// has a NOTIFY signal, emitted as its setter's rule says: only when the value
// differs, on every write (documents and comparisons), or always for a write
// of one entry in place. Signals carry no values; large values are shared,
// immutable and handed out as pointers that stay valid while held.
//
// The model is whole before it tells anyone: a setter finishes its state,
// derived lists included, before its first signal, and an operation that
// writes several fields (a comparison stored with its redline and
// selection, a document read, a swap, a clear) emits nothing until all of
// them are written.

#include "compare/CompareOptions.h"
#include "compare/Comparison.h"
#include "document/Document.h"
#include "models/ChangeSearch.h"
#include "models/Modes.h"
#include "models/Notifications.h"
#include "models/Seams.h"
#include "models/SummaryModel.h"
#include "models/WindowStatus.h"
#include "models/WorkTracking.h"
#include "redline/RedlineParagraph.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace vellumet::models {

class SheetModel;

using DocumentRef = std::shared_ptr<const ExtractedDocument>;
using ComparisonRef = std::shared_ptr<const Comparison>;
using SideURLs = QMap<Side, QUrl>;
// The key of the user defaults.
inline const QString kCompareOptionsKey = QStringLiteral("compareOptions");

class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(vellumet::models::CompareMode compareMode READ compareMode WRITE setCompareMode
                   NOTIFY compareModeChanged)
    Q_PROPERTY(vellumet::models::DocumentRef original READ original NOTIFY originalChanged)
    Q_PROPERTY(vellumet::models::DocumentRef revised READ revised NOTIFY revisedChanged)
    Q_PROPERTY(vellumet::models::ComparisonRef comparison READ comparison NOTIFY comparisonChanged)
    Q_PROPERTY(QList<vellumet::RedlineParagraph> redline READ redline NOTIFY redlineChanged)
    Q_PROPERTY(std::optional<QString> busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(std::optional<QString> error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(vellumet::models::ViewMode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(vellumet::ChangeFilter filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(std::optional<int> selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool focusSearch READ focusSearch WRITE setFocusSearch NOTIFY focusSearchChanged)
    Q_PROPERTY(QList<int> filteredChanges READ filteredChanges NOTIFY filteredChangesChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionTextChanged)
    Q_PROPERTY(vellumet::CompareOptions options READ options WRITE setOptions NOTIFY optionsChanged)
    Q_PROPERTY(vellumet::models::SideURLs urls READ urls WRITE setURLs NOTIFY urlsChanged)
    Q_PROPERTY(std::optional<QString> keptNote READ keptNote NOTIFY keptNoteChanged)
    Q_PROPERTY(bool hasComparison READ hasComparison NOTIFY documentStateChanged)
    Q_PROPERTY(bool hasAnyDocument READ hasAnyDocument NOTIFY documentStateChanged)
    Q_PROPERTY(bool hasBothDocuments READ hasBothDocuments NOTIFY documentStateChanged)

public:
    // With `persist`, "compareOptions" is read here and written on change
    // (and the summary's and spreadsheets' settings by their models);
    // without, the user defaults are never opened. The availability's first
    // read starts here.
    explicit AppModel(bool persist, Seams seams = {}, QObject* parent = nullptr);
    ~AppModel() override;

    SheetModel* sheets() const { return sheets_; }
    SummaryModel* summaryModel() const { return summary_; }
    bool persist() const { return persist_; }
    const Seams& seams() const { return seams_; }
    // The progress and error texts, shared with `sheets`.
    WindowStatus& status() { return status_; }

    CompareMode compareMode() const { return compareMode_; }
    void setCompareMode(CompareMode mode);

    const DocumentRef& original() const { return original_; }
    const DocumentRef& revised() const { return revised_; }
    // `revised` for the revised side, else `original`.
    const DocumentRef& document(Side side) const;
    // Notify on every write.
    void setOriginal(DocumentRef document);
    void setRevised(DocumentRef document);

    const ComparisonRef& comparison() const { return comparison_; }
    // Notifies on every write; a comparison other than the one held (or none
    // over one, or one over none) resets the summary. The change list's
    // search index is built here when none comes with the comparison.
    void setComparison(ComparisonRef comparison, ChangeIndexRef index = {});
    // The number of the comparison held: each comparison stored gets the next
    // number, none is 0. A summary belongs to the serial it was started for.
    quint64 comparisonSerial() const { return comparisonSerial_; }

    const QList<RedlineParagraph>& redline() const { return redline_; }
    void setRedline(QList<RedlineParagraph> redline);

    // The newest running operation's progress text, of either window.
    std::optional<QString> busy() const { return status_.busy().text(); }

    const std::optional<QString>& error() const { return status_.error(); }
    void setError(std::optional<QString> error);

    ViewMode mode() const { return mode_; }
    void setMode(ViewMode mode);
    ChangeFilter filter() const { return filter_; }
    void setFilter(ChangeFilter filter);
    const QString& search() const { return search_; }
    void setSearch(const QString& search);
    // The selected change. A filter or search that hides it drops it, and
    // a new comparison keeps it only where it lists the same change (see
    // SameChange.h), else selects the first listed change.
    std::optional<int> selected() const { return selected_; }
    void setSelected(std::optional<int> selected);
    bool focusSearch() const { return focusSearch_; }
    void setFocusSearch(bool focus);

    // The ids of the changes the change list shows: those passing the
    // filter and the search, in the comparison's order; empty without a
    // comparison. Cached until the comparison, filter or search is written.
    const QList<int>& filteredChanges() const;
    // "3 of 12" while the selected change is listed, else "12 changes"
    // ("1 change").
    QString positionText() const;
    // Steps the selection through the listed changes, wrapping around; from
    // nothing or a hidden change, +1 selects the first and -1 the last.
    void move(int delta);

    const CompareOptions& options() const { return options_; }
    // An equal value changes nothing; a different one is stored in the user
    // defaults, then the reaction to changed options runs: a read of a PDF
    // in flight starts again under the new text recognition setting (the
    // file the user opened last stays the one read), else the documents are
    // compared again, PDFs re-read first where that setting changed. Word
    // and plain-text files read the same either way and are never re-read.
    void setOptions(const CompareOptions& options);
    // Set while a PDF could not be read again under a changed recognition
    // setting: both documents stay as they were read, and so does the
    // comparison, until that setting changes again or the file is
    // replaced. It names the file and the reading asked for.
    std::optional<QString> keptNote() const;

    const SideURLs& urls() const { return urls_; }
    // The whole map: notifies only when it differs.
    void setURLs(const SideURLs& urls);
    // One entry in place (none removes it): always notifies.
    void setURL(Side side, const std::optional<QUrl>& url);

    // The open panel for one side's document: a chosen file is read and
    // compared.
    void choose(Side side);
    static FileRequest documentRequest(Side side);
    // Dropped or opened files: local files only, the first two. One that
    // cannot be read (missing, a folder, not readable) is reported and
    // takes no side; so is one whose read fails, and the other then opens
    // as the original. The first decides the mode; of two, the older is
    // the original. A document and a spreadsheet are no pair: the sentence
    // says so, and each opens as the original of its own window, which
    // forgets what it held.
    void handleDrop(const QList<QUrl>& urls);
    // Reads one file into a side, then compares or not, then runs `next`
    // (not when superseded or cancelled). A spreadsheet goes to `sheets`;
    // from document mode as the original of a window that forgets what it
    // held, since nothing there was opened to be compared with it, and
    // with a sentence when it was asked for beside a document.
    void load(const QUrl& url, Side side, Then then, std::function<void()> next = {});
    // Compares the two documents under the options, then runs `next`;
    // without both documents only `next` runs. While a file is being read
    // the comparison waits for it: the read compares when it ends, so a
    // file just opened is never superseded by a comparison of the old pair.
    void compare(std::function<void()> next = {});
    // Exchanges the documents and their files, then compares; the selected
    // change stays selected as seen from the other side. Nothing while a
    // file is being read: the read lands on the side it was asked for, so
    // a swap under it would leave one file on both sides.
    void swap();
    // Forgets both documents and everything derived from them.
    void clear();
    // The sample documents, or in spreadsheet mode the sample workbooks.
    void loadSamples();
    void loadSampleDocuments();
    // Stores a read document; the comparison, redline and selection go.
    void setDocument(DocumentRef document, Side side);
    // Every running read, comparison and export of both windows is dropped
    // and the progress text clears at once. Workers run on; their results
    // are not stored.
    void cancelWork();

    // The save panel for an export of the revised document `revisedName`.
    static FileRequest exportRequest(ExportKind kind, const QString& revisedName);
    // Saves the comparison as the kind asks, through the save panel; a
    // failure sets `error`. Nothing without a comparison.
    void export_(ExportKind kind);
    // Prints the change report through the print panel. Nothing without a
    // comparison.
    void printReport();

    // Mode-aware: in spreadsheet mode they ask `sheets`.
    bool hasComparison() const;
    bool hasAnyDocument() const;
    bool hasBothDocuments() const;
    // Both sides held and no file being read for either (see swap).
    bool canSwap() const;

signals:
    void compareModeChanged();
    void originalChanged();
    void revisedChanged();
    void comparisonChanged();
    void redlineChanged();
    void busyChanged();
    void errorChanged();
    void modeChanged();
    void filterChanged();
    void searchChanged();
    void selectedChanged();
    void focusSearchChanged();
    // Inputs of the queries changed.
    void filteredChangesChanged();
    void positionTextChanged();
    void optionsChanged();
    void urlsChanged();
    void keptNoteChanged();
    // An input of hasComparison, hasAnyDocument or hasBothDocuments was
    // written: the mode, or a document or comparison of either window.
    void documentStateChanged();

private:
    void persistOptions();
    bool isSpreadsheet(const QUrl& url) const;
    void loadInMode(CompareMode mode, const QUrl& url, Side side, Then then,
                    std::function<void()> next);
    // A document and a spreadsheet given as a pair: each alone in its window.
    void openApart(const QList<QUrl>& urls);
    // A workbook opened into a fresh spreadsheet window, as its original.
    void openWorkbookAlone(const QUrl& url, std::function<void()> next);
    // The read behind load(); one with `again` set re-reads a held PDF.
    struct PendingRead;
    void startRead(Side side, PendingRead request);
    // Stores the documents read again, once no side waits for its read.
    void takeRereads();
    void storeComparison(ComparisonRef comparison, ChangeIndexRef index,
                         QList<RedlineParagraph> redline);
    void listInputChanged();
    void dropUnlistedSelection();
    std::optional<Side> sideReadWithOtherOCR() const;
    bool showsCurrentComparison() const;
    bool isReading() const;
    // The documents held stay as read before: a file could not be read
    // again, and it is still held.
    bool keepsDocumentsAsRead() const;
    // The request of the side's read that just ended; it is no longer
    // in flight.
    PendingRead takePendingRead(Side side);
    // Forgets every read in flight: none of them will store its document.
    void dropReads();

    Seams seams_;
    bool persist_;
    WindowStatus status_;
    Notifications<AppModel> notifications_;
    SheetModel* sheets_ = nullptr;
    SummaryModel* summary_ = nullptr;

    CompareMode compareMode_ = CompareMode::documents;
    DocumentRef original_;
    DocumentRef revised_;
    ComparisonRef comparison_;
    quint64 comparisonSerial_ = 0;
    quint64 comparisonsStored_ = 0;
    QList<RedlineParagraph> redline_;
    ViewMode mode_ = ViewMode::sideBySide;
    ChangeFilter filter_ = ChangeFilter::all;
    QString search_;
    std::optional<int> selected_;
    bool focusSearch_ = false;
    mutable ChangeQuery query_;                // of the comparison held
    mutable std::optional<QList<int>> listed_; // dropped when an input is written
    CompareOptions options_;
    SideURLs urls_;
    // The sides were exchanged since the comparison held was made: its
    // selected change is looked for mirrored in the next one.
    bool sidesExchanged_ = false;

    // By side: whether the document held was read from its file with text
    // recognition on; none for documents not read from a file (samples).
    std::array<std::optional<bool>, 2> readWithOCR_;
    std::array<RequestCounter, 2> reads_; // by side
    // Pairs opened by the window their second file goes to: documents, sheets.
    std::array<quint64, 2> pairsOpened_{};
    // By side: the read in flight, as it was asked for. Its end continues
    // from here, so a read started again with other options (or a compare
    // folded into it) carries the request along.
    struct PendingRead {
        QUrl url;
        Then then = Then::stop;
        std::function<void()> next;
        // A held PDF read again under another recognition setting: its
        // document waits in `rereads_` until both sides are read, so a file
        // that cannot be read again leaves the comparison shown as it was.
        bool again = false;
    };
    std::array<std::optional<PendingRead>, 2> pendingReads_;
    // By side: a PDF read again, with the setting it was read under.
    struct Reread {
        DocumentRef document;
        bool ocr = false;
    };
    std::array<std::optional<Reread>, 2> rereads_;
    // The file that could not be read again, and the setting it is held as
    // read under; kept until that setting changes again.
    struct NotReadAgain {
        QUrl url;
        bool ocr = false;
    };
    std::optional<NotReadAgain> notReadAgain_;
    RequestCounter comparisons_;
    RequestCounter exports_;
};

} // namespace vellumet::models
