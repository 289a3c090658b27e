#include "base/Brand.h"
#include "models/Job.h"
#include "models/SameChange.h"
#include "models/SheetModel.h"
#include "models/SideSwap.h"
#include "numbers/NumbersExport.h"
#include "text/Text.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

// Opening, reading and comparing workbooks. The progress and error texts are
// the shared status's; reads and comparisons run as jobs (Job.h) and only
// the newest request of each channel stores its result. A job shows its
// progress in the status's tracker, so none of its steps runs once the
// status is gone.

namespace vellumet::models {

namespace {

const QStringList kSheetFilters = {
    QStringLiteral("Spreadsheets (*.xlsx *.xlsm *.csv *.tsv *.tab *.numbers)"),
};

// The progress text shows for a moment before Numbers is asked: Numbers
// may come to the front while it exports.
constexpr std::chrono::milliseconds kNumbersExportPause{80};

bool isNumbersFile(const QUrl& url) {
    return text::lowercased(QFileInfo(url.fileName()).suffix()) == u"numbers";
}

// Whether the aligned grid of `diff` reaches `pos`.
bool hasCell(const SheetDiff* diff, GridPos pos) {
    return diff && pos.row >= 0 && pos.column >= 0 && pos.row < diff->rows.size() &&
           pos.column < diff->columns.size();
}

} // namespace

FileRequest SheetModel::workbookRequest(Side side) {
    return FileRequest{
        .message = QStringLiteral("Choose the ") + title(side).toLower() +
                   (NumbersExport::isInstalled()
                        ? QStringLiteral(" version (Excel .xlsx, CSV, TSV or Numbers). ")
                        : QStringLiteral(" version (Excel .xlsx, CSV or TSV). ")) +
                   Brand::name + QStringLiteral(" only reads it, on this computer."),
        .acceptLabel = QStringLiteral("Choose ") + title(side),
        .nameFilters = kSheetFilters,
    };
}

void SheetModel::choose(Side side) {
    if (!seams_.dialogs)
        return;
    FileRequest request = workbookRequest(side);
    request.folder = folderBeside(urls_, side);
    if (const auto url = seams_.dialogs->openFile(request))
        load(*url, side, Then::compare);
}

void SheetModel::load(const QUrl& url, Side side, Then then, std::function<void()> next) {
    if (!status_)
        return;
    const LoadRequest request{.url = url,
                              .side = side,
                              .then = then,
                              .next = std::move(next),
                              .ticket = reads(side).begin()};
    reading_[sideIndex(side)] = true;
    if (isNumbersFile(url))
        exportNumbers(request);
    else
        readFile(request, url.toLocalFile(), std::nullopt, nullptr);
}

RequestCounter& SheetModel::reads(Side side) {
    return reads_[sideIndex(side)];
}

void SheetModel::exportNumbers(const LoadRequest& request) {
    const Job job = Job::start(this, reads(request.side), request.ticket, &status_->busy(),
                               QStringLiteral("Asking Numbers to export ") +
                                   request.url.fileName() + QStringLiteral("…"));
    QTimer::singleShot(kNumbersExportPause, this, [this, request, job] {
        job.run<std::shared_ptr<NumbersExport::ExportedWorkbook>>(
            *seams_.runner,
            [exportNumbers = seams_.services.exportNumbers, path = request.url.toLocalFile()] {
                return std::make_shared<NumbersExport::ExportedWorkbook>(exportNumbers(path));
            },
            [this, request](std::shared_ptr<NumbersExport::ExportedWorkbook> exported) {
                // The read's progress text takes over without a gap.
                readFile(request, exported->path(), request.url.fileName(), exported);
            },
            [this, request, job](const QString& error) {
                // Views ask whether a swap is offered when the work ends.
                reading_[sideIndex(request.side)] = false;
                job.end();
                status_->setError(error);
                if (request.next)
                    request.next();
            });
    });
}

void SheetModel::readFile(const LoadRequest& request, const QString& path,
                          const std::optional<QString>& displayName,
                          std::shared_ptr<NumbersExport::ExportedWorkbook> exported) {
    const Job job =
        Job::start(this, reads(request.side), request.ticket, &status_->busy(),
                   QStringLiteral("Reading ") + request.url.fileName() + QStringLiteral("…"));
    job.run<WorkbookRef>(
        *seams_.runner,
        [read = seams_.services.readWorkbook, path, displayName,
         exported = std::move(exported)]() mutable {
            // The export's folder goes when the read ends, whatever its end.
            const auto held = std::move(exported);
            return std::make_shared<const Workbook>(read(path, displayName));
        },
        [this, request](WorkbookRef workbook) {
            reading_[sideIndex(request.side)] = false;
            {
                const auto hold = notifications_.hold();
                setURL(request.side, request.url);
                setWorkbook(std::move(workbook), request.side);
            }
            if (request.then == Then::compare)
                compare(request.next);
            else if (request.next)
                request.next();
        },
        [this, request](const QString& error) {
            reading_[sideIndex(request.side)] = false;
            status_->setError(error);
            if (request.next)
                request.next();
        });
}

void SheetModel::setWorkbook(WorkbookRef workbook, Side side) {
    const auto hold = notifications_.hold();
    if (side == Side::original)
        setOriginal(std::move(workbook));
    else
        setRevised(std::move(workbook));
    comparisons_.drop();
    setComparison(nullptr);
    setSelected(std::nullopt);
    setCell(std::nullopt);
}

void SheetModel::compare(std::function<void()> next) {
    if (!original_ || !revised_ || !status_) {
        if (next)
            next();
        return;
    }
    const Job job = Job::start(this, comparisons_, comparisons_.begin(), &status_->busy(),
                               QStringLiteral("Comparing…"));
    struct Compared {
        SheetComparisonRef comparison;
        ChangeIndexRef index;
    };
    job.run<Compared>(
        *seams_.runner,
        [compare = seams_.services.compareSheets, original = original_, revised = revised_,
         options = options_] {
            auto comparison =
                std::make_shared<const SheetComparison>(compare(*original, *revised, options));
            return Compared{.comparison = comparison,
                            .index =
                                std::make_shared<const ChangeIndex>(ChangeIndex::of(*comparison))};
        },
        [this, next](Compared compared) {
            storeComparison(std::move(compared.comparison), std::move(compared.index));
            if (next)
                next();
        },
        [this, next](const QString& error) {
            status_->setError(error);
            if (next)
                next();
        });
}

void SheetModel::storeComparison(SheetComparisonRef comparison, ChangeIndexRef index) {
    const auto hold = notifications_.hold();
    const std::optional<QString> shownName = sheet_ ? sheetName_ : std::nullopt;
    std::optional<SheetChange> before = comparison_ ? comparison_->change(selected_) : std::nullopt;
    if (before && std::exchange(sidesExchanged_, false))
        before = mirrored(*before);
    setComparison(std::move(comparison), std::move(index));
    setSheet(chooseSheet(shownName));
    // The change selected before stays selected where the new comparison
    // has the same change, whatever its number now; otherwise the first
    // listed change. A number kept alone could name another change than the
    // cell the grid shows. The grid goes to where the kept change stands
    // now, unless another sheet was being looked at: that stays, without a
    // cell.
    if (const std::optional<int> kept = before ? sameChange(*comparison_, *before) : std::nullopt) {
        const bool stillShown = shownName && currentDiff() && currentDiff()->name == *shownName;
        if (!stillShown || sheet_ == owningSheet(*kept)) {
            select(kept);
        } else {
            setSelected(kept);
            setCell(std::nullopt);
        }
    } else {
        const QList<int>& listed = visibleChanges();
        select(listed.isEmpty() ? std::nullopt : std::optional(listed.front()));
    }
    // The grid and the inspector never point beyond the sheet, nor at a
    // cell left over from the comparison before when nothing is selected.
    if (cell_ && (!selected_ || !hasCell(currentDiff(), *cell_)))
        setCell(std::nullopt);
}

std::optional<int> SheetModel::chooseSheet(const std::optional<QString>& shownName) const {
    const QList<SheetDiff>& sheets = comparison_->sheets();
    if (sheets.isEmpty())
        return std::nullopt;
    if (shownName)
        for (int i = 0; i < sheets.size(); ++i)
            if (sheets[i].name == *shownName)
                return i;
    for (int i = 0; i < sheets.size(); ++i)
        if (!sheets[i].changeIDs.isEmpty())
            return i;
    return 0;
}

void SheetModel::swap() {
    swapSides(*this, notifications_, sidesExchanged_);
}

bool SheetModel::canSwap() const {
    return original_ && revised_ && !std::ranges::any_of(reading_, std::identity{});
}

void SheetModel::clear() {
    dropRequests();
    const auto hold = notifications_.hold();
    setOriginal(nullptr);
    setRevised(nullptr);
    setURLs({});
    setComparison(nullptr);
    setSelected(std::nullopt);
    setCell(std::nullopt);
    setSheet(std::nullopt);
    setSearch(QString());
    setFilter(SheetFilter::all);
}

void SheetModel::loadSamples() {
    for (RequestCounter& reads : reads_)
        reads.drop();
    reading_ = {};
    {
        const auto hold = notifications_.hold();
        for (Side side : allSides()) {
            try {
                setWorkbook(std::make_shared<const Workbook>(seams_.services.sampleWorkbook(side)),
                            side);
            } catch (const MessageError& e) {
                if (status_)
                    status_->setError(e.message());
                return;
            }
        }
        setURLs({});
    }
    compare();
}

void SheetModel::dropRequests() {
    for (RequestCounter& reads : reads_)
        reads.drop();
    reading_ = {};
    comparisons_.drop();
    exports_.drop();
}

} // namespace vellumet::models
