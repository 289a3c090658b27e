#include "base/Brand.h"
#include "base/Quoted.h"
#include "files/DocumentReader.h"
#include "files/FileBytes.h"
#include "models/AppModel.h"
#include "models/Job.h"
#include "models/SameChange.h"
#include "models/SheetModel.h"
#include "models/SideSwap.h"
#include "text/Text.h"

#include <QDateTime>
#include <QFileInfo>

// Opening, reading and comparing documents. Reads and comparisons run as
// jobs (Job.h): only the newest request of each channel stores its result,
// and each job holds its progress text in the busy tracker until it ends.

namespace vellumet::models {

namespace {

// The extensions the document reader takes, in the panel's filter.
const QString kDocumentFilter =
    QStringLiteral("Documents (*.docx *.docm *.dotx *.pdf *.txt *.text *.md)");

QString readingText(const QUrl& url) {
    return QStringLiteral("Reading ") + url.fileName() + QStringLiteral("…");
}

// A file without a readable date counts as the distant past.
QDateTime modificationDate(const QUrl& url) {
    const QDateTime date = QFileInfo(url.toLocalFile()).lastModified();
    return date.isValid() ? date
                          : QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 2);
}

// What a file is, in a sentence: by its extension, as the readers take it.
QString kindOf(const QUrl& url, bool spreadsheet) {
    const QString ext = text::lowercased(QFileInfo(url.fileName()).suffix());
    if (spreadsheet) {
        if (ext == u"csv")
            return QStringLiteral("a CSV file");
        if (ext == u"tsv" || ext == u"tab")
            return QStringLiteral("a TSV file");
        if (ext == u"numbers")
            return QStringLiteral("a Numbers document");
        return QStringLiteral("a workbook");
    }
    if (ext == u"pdf")
        return QStringLiteral("a PDF");
    if (ext == u"txt" || ext == u"text" || ext == u"md")
        return QStringLiteral("a text file");
    if (ext == u"docx" || ext == u"docm" || ext == u"dotx" || ext == u"doc")
        return QStringLiteral("a Word document");
    return QStringLiteral("a document");
}

QString kindOf(const ExtractedDocument& document) {
    switch (document.format) {
    case SourceFormat::docx:
        return QStringLiteral("a Word document");
    case SourceFormat::pdf:
        return QStringLiteral("a PDF");
    case SourceFormat::text:
        return QStringLiteral("a text file");
    }
    return QStringLiteral("a document");
}

// "A Word document and a workbook can’t be compared."
QString mixedKindsMessage(const QString& first, const QString& second) {
    QString sentence =
        first + QStringLiteral(" and ") + second + QStringLiteral(" can’t be compared.");
    sentence[0] = sentence[0].toUpper();
    return sentence;
}

// The files that can be tried; each that cannot adds its sentence to
// `problems`.
QList<QUrl> readableFiles(const QList<QUrl>& urls, QStringList& problems) {
    QList<QUrl> readable;
    for (const QUrl& url : urls) {
        if (const auto problem = unreadableFile(url.toLocalFile(), url.fileName()))
            problems << problem->message();
        else
            readable << url;
    }
    return readable;
}

} // namespace

FileRequest AppModel::documentRequest(Side side) {
    return FileRequest{
        .message = QStringLiteral("Choose the ") + title(side).toLower() +
                   QStringLiteral(" version (.docx, PDF or plain text). ") + Brand::name +
                   QStringLiteral(" only reads it, on this computer."),
        .acceptLabel = QStringLiteral("Choose ") + title(side),
        .nameFilters = {kDocumentFilter},
    };
}

void AppModel::choose(Side side) {
    if (!seams_.dialogs)
        return;
    FileRequest request = documentRequest(side);
    request.folder = folderBeside(urls_, side);
    if (const auto url = seams_.dialogs->openFile(request))
        load(*url, side, Then::compare);
}

bool AppModel::isSpreadsheet(const QUrl& url) const {
    // Without a spreadsheet reader every file is a document, and the
    // document reader refuses what it cannot read with its own sentence.
    return seams_.services.isSpreadsheet && seams_.services.isSpreadsheet(url);
}

void AppModel::handleDrop(const QList<QUrl>& dropped) {
    QList<QUrl> urls;
    for (const QUrl& url : dropped)
        if (url.isLocalFile() && urls.size() < 2)
            urls << url;
    const bool pair = urls.size() == 2;
    // A file that cannot be read is reported at once and takes no side, so
    // it never pushes the other file to the revised side; the others open
    // as if dropped without it.
    QStringList problems;
    urls = readableFiles(urls, problems);
    const bool apart = urls.size() == 2 && isSpreadsheet(urls[0]) != isSpreadsheet(urls[1]);
    if (apart)
        problems << mixedKindsMessage(kindOf(urls[0], isSpreadsheet(urls[0])),
                                      kindOf(urls[1], isSpreadsheet(urls[1])));
    if (!problems.isEmpty())
        setError(problems.join(QLatin1Char('\n')));
    if (urls.isEmpty())
        return;
    if (apart) {
        openApart(urls);
        return;
    }
    const CompareMode mode =
        isSpreadsheet(urls.front()) ? CompareMode::spreadsheets : CompareMode::documents;
    setCompareMode(mode);
    const bool sheets = mode == CompareMode::spreadsheets;
    // A pair replaces both sides: where one of its files cannot be read,
    // that side stays empty, and nothing held before is compared with the
    // other.
    if (pair) {
        if (sheets)
            sheets_->clear();
        else
            clear();
    }

    if (urls.size() == 1) {
        const bool hasOriginal = sheets ? sheets_->original() != nullptr : original_ != nullptr;
        loadInMode(mode, urls.front(), hasOriginal ? Side::revised : Side::original, Then::compare,
                   {});
        return;
    }
    if (modificationDate(urls[0]) > modificationDate(urls[1]))
        urls.swapItemsAt(0, 1);
    const QUrl revisedURL = urls[1];
    // The window's reads of the revised side, and the pairs opened for it,
    // whose own first read may end after this one's. Not the reads of both
    // windows: a window reads its files again when its options change,
    // which opens nothing new.
    ++pairsOpened_[sheets ? 1 : 0];
    const auto revisedRequests = [this, sheets] {
        return std::pair(sheets ? sheets_->readRequests(Side::revised)
                                : reads_[sideIndex(Side::revised)].newest(),
                         pairsOpened_[sheets ? 1 : 0]);
    };
    loadInMode(mode, urls[0], Side::original, Then::stop,
               [this, mode, sheets, revisedURL, revisedRequests, asked = revisedRequests()] {
                   // A file opened for the revised side meanwhile was opened
                   // after this one: it stays, and is compared.
                   if (revisedRequests() != asked) {
                       if (sheets)
                           sheets_->compare();
                       else
                           compare();
                       return;
                   }
                   // A first file that could not be read left the window
                   // empty: the second opens as if it had come alone.
                   const bool firstHeld =
                       sheets ? sheets_->original() != nullptr : original_ != nullptr;
                   loadInMode(mode, revisedURL, firstHeld ? Side::revised : Side::original,
                              Then::compare, {});
               });
}

void AppModel::openApart(const QList<QUrl>& urls) {
    setCompareMode(isSpreadsheet(urls.front()) ? CompareMode::spreadsheets
                                               : CompareMode::documents);
    for (const QUrl& url : urls) {
        if (isSpreadsheet(url)) {
            sheets_->clear();
            sheets_->load(url, Side::original, Then::compare);
        } else {
            clear();
            startRead(Side::original, PendingRead{.url = url, .then = Then::compare});
        }
    }
}

void AppModel::openWorkbookAlone(const QUrl& url, std::function<void()> next) {
    setCompareMode(CompareMode::spreadsheets);
    sheets_->clear();
    sheets_->load(url, Side::original, Then::compare, std::move(next));
}

void AppModel::loadInMode(CompareMode mode, const QUrl& url, Side side, Then then,
                          std::function<void()> next) {
    if (mode == CompareMode::spreadsheets)
        sheets_->load(url, side, then, std::move(next));
    else
        load(url, side, then, std::move(next));
}

void AppModel::load(const QUrl& url, Side side, Then then, std::function<void()> next) {
    if (isSpreadsheet(url)) {
        if (compareMode_ == CompareMode::spreadsheets) {
            sheets_->load(url, side, then, std::move(next));
            return;
        }
        // Asked for beside a document, it would be compared with it.
        if (const DocumentRef& other =
                document(side == Side::original ? Side::revised : Side::original))
            setError(mixedKindsMessage(kindOf(*other), kindOf(url, true)));
        openWorkbookAlone(url, std::move(next));
        return;
    }
    startRead(side, PendingRead{.url = url, .then = then, .next = std::move(next)});
}

void AppModel::startRead(Side side, PendingRead request) {
    RequestCounter& reads = reads_[sideIndex(side)];
    const Job job =
        Job::start(this, reads, reads.begin(), &status_.busy(), readingText(request.url));
    const QUrl url = request.url;
    const bool again = request.again;
    // A file opened anew replaces whatever was read again for its side.
    if (!again)
        rereads_[sideIndex(side)].reset();
    pendingReads_[sideIndex(side)] = std::move(request);
    const bool ocr = options_.useOCR;
    // A read superseded, cleared or cancelled stops at the reader's next
    // page, so a long scan does not keep a core busy for nothing.
    job.run<DocumentRef>(
        *seams_.runner,
        [read = seams_.services.readDocument, path = url.toLocalFile(), ocr,
         stop = reads.stopToken()] {
            return std::make_shared<const ExtractedDocument>(read(path, ocr, stop));
        },
        [this, url, side, ocr, again](DocumentRef document) {
            const PendingRead read = takePendingRead(side);
            if (again) {
                rereads_[sideIndex(side)] = Reread{.document = std::move(document), .ocr = ocr};
                compare(read.next);
                return;
            }
            {
                const auto hold = notifications_.hold();
                setURL(side, url);
                setDocument(std::move(document), side);
                if (DocumentReader::readsWithRecognition(url.toLocalFile()))
                    readWithOCR_[sideIndex(side)] = ocr;
            }
            if (read.then == Then::compare)
                compare(read.next);
            else if (read.next)
                read.next();
        },
        [this, url, side, again](const QString& error) {
            const PendingRead read = takePendingRead(side);
            if (again) {
                // Both sides stay as they were read, and so does their
                // comparison; nothing reads the file again until the user
                // asks for another reading.
                {
                    const auto hold = notifications_.hold();
                    rereads_ = {};
                    notReadAgain_ = NotReadAgain{.url = url, .ocr = !options_.useOCR};
                    notifications_.raise(&AppModel::keptNoteChanged);
                    setError(error);
                }
                if (!comparison_)
                    compare(read.next);
                else if (read.next)
                    read.next();
                return;
            }
            setError(error);
            // The side keeps what it held; a read this one superseded may
            // have been bringing that up to date with changed options.
            if (read.then == Then::compare && !showsCurrentComparison())
                compare(read.next);
            else if (read.next)
                read.next();
        });
}

AppModel::PendingRead AppModel::takePendingRead(Side side) {
    std::optional<PendingRead>& pending = pendingReads_[sideIndex(side)];
    PendingRead read = pending ? std::move(*pending) : PendingRead{};
    pending.reset();
    return read;
}

bool AppModel::isReading() const {
    return std::ranges::any_of(pendingReads_, [](const auto& read) { return read.has_value(); });
}

void AppModel::dropReads() {
    for (RequestCounter& reads : reads_)
        reads.drop();
    pendingReads_ = {};
    rereads_ = {};
}

void AppModel::setDocument(DocumentRef document, Side side) {
    const auto hold = notifications_.hold();
    if (side == Side::original)
        setOriginal(std::move(document));
    else
        setRevised(std::move(document));
    readWithOCR_[sideIndex(side)] = std::nullopt;
    rereads_[sideIndex(side)].reset();
    comparisons_.drop();
    setComparison(nullptr);
    setRedline({});
    setSelected(std::nullopt);
    notifications_.raise(&AppModel::keptNoteChanged);
}

void AppModel::compare(std::function<void()> next) {
    if (isReading()) {
        // The read compares when it ends; one that would not is asked to.
        for (std::optional<PendingRead>& read : pendingReads_)
            if (read && !read->next)
                read->then = Then::compare;
        if (next)
            next();
        return;
    }
    if (!original_ || !revised_) {
        if (next)
            next();
        return;
    }
    // A PDF read with the other text recognition setting is read again
    // first, one side after the other, so a comparison never mixes them;
    // the documents read again replace the held ones together.
    if (const std::optional<Side> stale = sideReadWithOtherOCR()) {
        startRead(*stale, PendingRead{.url = urls_.value(*stale),
                                      .then = Then::compare,
                                      .next = std::move(next),
                                      .again = true});
        return;
    }
    takeRereads();
    struct Compared {
        ComparisonRef comparison;
        ChangeIndexRef index;
        QList<RedlineParagraph> redline;
    };
    const Job job = Job::start(this, comparisons_, comparisons_.begin(), &status_.busy(),
                               QStringLiteral("Comparing…"));
    job.run<Compared>(
        *seams_.runner,
        [services = seams_.services, original = original_, revised = revised_, options = options_] {
            auto comparison =
                std::make_shared<const Comparison>(services.compare(*original, *revised, options));
            return Compared{.comparison = comparison,
                            .index =
                                std::make_shared<const ChangeIndex>(ChangeIndex::of(*comparison)),
                            .redline = services.redline(*comparison)};
        },
        [this, next](Compared compared) {
            storeComparison(std::move(compared.comparison), std::move(compared.index),
                            std::move(compared.redline));
            if (next)
                next();
        },
        [this, next](const QString& error) {
            setError(error);
            if (next)
                next();
        });
}

void AppModel::storeComparison(ComparisonRef comparison, ChangeIndexRef index,
                               QList<RedlineParagraph> redline) {
    const auto hold = notifications_.hold();
    std::optional<Change> before = comparison_ ? comparison_->change(selected_) : std::nullopt;
    if (before && std::exchange(sidesExchanged_, false))
        before = mirrored(*before);
    setComparison(std::move(comparison), std::move(index));
    setRedline(std::move(redline));
    // The change selected before stays selected where the new comparison
    // lists it, whatever its number now; otherwise the first listed change.
    const std::optional<int> kept = before ? sameChange(*comparison_, *before) : std::nullopt;
    const QList<int>& listed = filteredChanges();
    if (kept && listed.contains(*kept))
        setSelected(kept);
    else
        setSelected(listed.isEmpty() ? std::nullopt : std::optional(listed.front()));
}

void AppModel::takeRereads() {
    if (std::ranges::none_of(rereads_, [](const auto& r) { return r.has_value(); }))
        return;
    const auto hold = notifications_.hold();
    for (Side side : allSides())
        if (std::optional<Reread> reread = std::exchange(rereads_[sideIndex(side)], std::nullopt)) {
            setDocument(std::move(reread->document), side);
            readWithOCR_[sideIndex(side)] = reread->ocr;
        }
}

void AppModel::swap() {
    swapSides(*this, notifications_, sidesExchanged_,
              [this] { std::swap(readWithOCR_[0], readWithOCR_[1]); });
}

void AppModel::clear() {
    // Work still running for the documents cleared would bring them back.
    dropReads();
    comparisons_.drop();
    const auto hold = notifications_.hold();
    setOriginal(nullptr);
    setRevised(nullptr);
    readWithOCR_ = {};
    notReadAgain_.reset();
    notifications_.raise(&AppModel::keptNoteChanged);
    setURLs({});
    setComparison(nullptr);
    setRedline({});
    setSelected(std::nullopt);
    setSearch(QString());
    setFilter(ChangeFilter::all);
}

void AppModel::loadSamples() {
    if (compareMode_ == CompareMode::spreadsheets)
        sheets_->loadSamples();
    else
        loadSampleDocuments();
}

void AppModel::loadSampleDocuments() {
    dropReads();
    {
        const auto hold = notifications_.hold();
        for (Side side : allSides()) {
            try {
                setDocument(
                    std::make_shared<const ExtractedDocument>(seams_.services.sampleDocument(side)),
                    side);
            } catch (const MessageError& e) {
                setError(e.message());
                return;
            }
        }
        setURLs({});
        notReadAgain_.reset();
        notifications_.raise(&AppModel::keptNoteChanged);
    }
    compare();
}

std::optional<Side> AppModel::sideReadWithOtherOCR() const {
    if (keepsDocumentsAsRead())
        return std::nullopt;
    for (Side side : allSides()) {
        const std::optional<Reread>& reread = rereads_[sideIndex(side)];
        const std::optional<bool> ocr = reread ? reread->ocr : readWithOCR_[sideIndex(side)];
        if (ocr && *ocr != options_.useOCR && urls_.contains(side))
            return side;
    }
    return std::nullopt;
}

bool AppModel::keepsDocumentsAsRead() const {
    return notReadAgain_ && urls_.values().contains(notReadAgain_->url);
}

std::optional<QString> AppModel::keptNote() const {
    if (!keepsDocumentsAsRead() || notReadAgain_->ocr == options_.useOCR)
        return std::nullopt;
    return QStringLiteral("Couldn’t read ") + quoted(notReadAgain_->url.fileName()) +
           QStringLiteral(" again with OCR turned ") +
           (options_.useOCR ? QStringLiteral("on") : QStringLiteral("off")) +
           QStringLiteral(": the comparison shows both files as they were read before.");
}

bool AppModel::showsCurrentComparison() const {
    return comparison_ && comparison_->options() == options_ && !sideReadWithOtherOCR();
}

void AppModel::cancelWork() {
    dropReads();
    comparisons_.drop();
    exports_.drop();
    sheets_->dropRequests();
    status_.busy().cancelAll();
}

} // namespace vellumet::models
