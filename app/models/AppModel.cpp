#include "models/AppModel.h"

#include "files/DocumentReader.h"
#include "models/SheetModel.h"

#include <algorithm>

namespace vellumet::models {

AppModel::AppModel(bool persist, Seams seams, QObject* parent)
    : QObject(parent), seams_(std::move(seams)), persist_(persist), notifications_(this) {
    if (!seams_.runner)
        seams_.runner = std::make_shared<ConcurrentRunner>();
    // The INI file itself is opened on first use, so a model that does not
    // persist never touches it.
    if (persist_ && !seams_.defaults)
        seams_.defaults = std::make_shared<IniUserDefaults>();
    if (!seams_.probes)
        seams_.probes = seams_.runner;
    sheets_ = new SheetModel(persist, seams_, &status_, this);
    if (persist_)
        if (const auto data = seams_.defaults->data(kCompareOptionsKey))
            options_ = compareOptionsFromJSON(*data);
    summary_ = new SummaryModel(persist, seams_, notifications_, this);

    connect(&status_.busy(), &BusyTracker::textChanged, this, &AppModel::busyChanged);
    // Told as this model's own, so that an error written within one of its
    // operations waits for the operation's end.
    connect(&status_, &WindowStatus::errorChanged, this,
            [this] { notifications_.raise(&AppModel::errorChanged); });
    for (auto signal : {&SheetModel::originalChanged, &SheetModel::revisedChanged,
                        &SheetModel::comparisonChanged})
        connect(sheets_, signal, this, &AppModel::documentStateChanged);
}

AppModel::~AppModel() = default;

void AppModel::setCompareMode(CompareMode mode) {
    if (!assignIfDifferent(compareMode_, mode))
        return;
    notifications_.raise(&AppModel::compareModeChanged);
    notifications_.raise(&AppModel::documentStateChanged);
}

const DocumentRef& AppModel::document(Side side) const {
    return side == Side::revised ? revised_ : original_;
}

void AppModel::setOriginal(DocumentRef document) {
    original_ = std::move(document);
    notifications_.raise(&AppModel::originalChanged);
    notifications_.raise(&AppModel::documentStateChanged);
}

void AppModel::setRevised(DocumentRef document) {
    revised_ = std::move(document);
    notifications_.raise(&AppModel::revisedChanged);
    notifications_.raise(&AppModel::documentStateChanged);
}

void AppModel::setComparison(ComparisonRef comparison, ChangeIndexRef index) {
    const auto hold = notifications_.hold();
    // Whatever is stored now was made from the sides as they stand.
    sidesExchanged_ = false;
    if (comparison != comparison_)
        comparisonSerial_ = comparison ? ++comparisonsStored_ : 0;
    if (comparison && !index)
        index = std::make_shared<const ChangeIndex>(ChangeIndex::of(*comparison));
    comparison_ = std::move(comparison);
    query_ = ChangeQuery(comparison_ ? std::move(index) : nullptr);
    notifications_.raise(&AppModel::comparisonChanged);
    notifications_.raise(&AppModel::documentStateChanged);
    listInputChanged();
    summary_->setComparison(comparison_, comparisonSerial_);
}

void AppModel::setRedline(QList<RedlineParagraph> redline) {
    if (assignIfDifferent(redline_, std::move(redline)))
        notifications_.raise(&AppModel::redlineChanged);
}

void AppModel::setError(std::optional<QString> error) {
    status_.setError(std::move(error));
}

void AppModel::setMode(ViewMode mode) {
    if (assignIfDifferent(mode_, mode))
        notifications_.raise(&AppModel::modeChanged);
}

void AppModel::setFilter(ChangeFilter filter) {
    if (!assignIfDifferent(filter_, filter))
        return;
    const auto hold = notifications_.hold();
    notifications_.raise(&AppModel::filterChanged);
    listInputChanged();
    dropUnlistedSelection();
}

void AppModel::setSearch(const QString& search) {
    if (!assignIfDifferent(search_, search))
        return;
    const auto hold = notifications_.hold();
    notifications_.raise(&AppModel::searchChanged);
    listInputChanged();
    dropUnlistedSelection();
}

void AppModel::dropUnlistedSelection() {
    // A change the list no longer shows keeps no frame in the documents.
    if (selected_ && !filteredChanges().contains(*selected_))
        setSelected(std::nullopt);
}

void AppModel::listInputChanged() {
    // Dropped here, where its inputs are written, so no listener can find
    // the list of an earlier comparison, filter or search.
    listed_.reset();
    notifications_.raise(&AppModel::filteredChangesChanged);
    notifications_.raise(&AppModel::positionTextChanged);
}

void AppModel::setSelected(std::optional<int> selected) {
    if (!assignIfDifferent(selected_, selected))
        return;
    notifications_.raise(&AppModel::selectedChanged);
    notifications_.raise(&AppModel::positionTextChanged);
}

const QList<int>& AppModel::filteredChanges() const {
    if (!listed_) {
        listed_.emplace();
        if (!comparison_)
            return *listed_;
        if (needsLibrarySearch(search_)) {
            for (const Change& c : comparison_->changes(filter_, search_))
                listed_->append(c.id);
        } else {
            *listed_ = query_.ids(ChangeIndex::bit(filter_), search_);
        }
    }
    return *listed_;
}

namespace {

// The position of `id` in ascending `ids`, if listed.
std::optional<qsizetype> positionOf(const QList<int>& ids, std::optional<int> id) {
    if (!id)
        return std::nullopt;
    const auto at = std::lower_bound(ids.begin(), ids.end(), *id);
    if (at == ids.end() || *at != *id)
        return std::nullopt;
    return at - ids.begin();
}

} // namespace

QString AppModel::positionText() const {
    const QList<int>& listed = filteredChanges();
    const qsizetype n = listed.size();
    if (const auto k = positionOf(listed, selected_))
        return QStringLiteral("%1 of %2").arg(*k + 1).arg(n);
    return n == 1 ? QStringLiteral("1 change") : QStringLiteral("%1 changes").arg(n);
}

void AppModel::move(int delta) {
    const QList<int>& listed = filteredChanges();
    const qsizetype n = listed.size();
    if (n == 0)
        return;
    if (const auto i = positionOf(listed, selected_))
        setSelected(listed[((*i + delta) % n + n) % n]);
    else
        setSelected(delta > 0 ? listed.front() : listed.back());
}

void AppModel::setFocusSearch(bool focus) {
    if (assignIfDifferent(focusSearch_, focus))
        notifications_.raise(&AppModel::focusSearchChanged);
}

void AppModel::setOptions(const CompareOptions& options) {
    if (options == options_)
        return;
    const bool recognitionChanged = options.useOCR != options_.useOCR;
    options_ = options;
    persistOptions();
    notifications_.raise(&AppModel::optionsChanged);
    // Another reading asked for: a file that could not be read again is
    // tried once more.
    if (recognitionChanged) {
        notReadAgain_.reset();
        notifications_.raise(&AppModel::keptNoteChanged);
    }
    if (!isReading()) {
        // Documents read from files with the other text recognition setting
        // are read again by the comparison itself.
        compare();
        return;
    }
    // A read in flight ends in a comparison of its own; a PDF's under the
    // old recognition setting starts again under the new one, with the rest
    // of its request.
    if (recognitionChanged)
        for (Side side : allSides())
            if (const std::optional<PendingRead> read = pendingReads_[sideIndex(side)];
                read && DocumentReader::readsWithRecognition(read->url.toLocalFile()))
                startRead(side, *read);
}

void AppModel::persistOptions() {
    if (persist_)
        seams_.defaults->setData(kCompareOptionsKey, encodedJSON(options_));
}

void AppModel::setURLs(const SideURLs& urls) {
    if (!assignIfDifferent(urls_, urls))
        return;
    notifications_.raise(&AppModel::urlsChanged);
    notifications_.raise(&AppModel::keptNoteChanged);
}

void AppModel::setURL(Side side, const std::optional<QUrl>& url) {
    if (url)
        urls_.insert(side, *url);
    else
        urls_.remove(side);
    notifications_.raise(&AppModel::urlsChanged);
    notifications_.raise(&AppModel::keptNoteChanged);
}

bool AppModel::hasComparison() const {
    if (compareMode_ == CompareMode::spreadsheets)
        return sheets_->comparison() != nullptr;
    return comparison_ != nullptr;
}

bool AppModel::hasAnyDocument() const {
    if (compareMode_ == CompareMode::spreadsheets)
        return sheets_->original() || sheets_->revised();
    return original_ || revised_;
}

bool AppModel::hasBothDocuments() const {
    if (compareMode_ == CompareMode::spreadsheets)
        return sheets_->original() && sheets_->revised();
    return original_ && revised_;
}

bool AppModel::canSwap() const {
    if (compareMode_ == CompareMode::spreadsheets)
        return sheets_->canSwap();
    return original_ && revised_ && !isReading();
}

} // namespace vellumet::models
