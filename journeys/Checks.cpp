/*
 * Compares what the window draws with what the document and spreadsheet models hold, and turns
 * each disagreement into a sentence. `brokenInvariants` runs the checks in turn and most of them
 * append to one shared list, so a broken rule doesn't hide those checked after it. Several
 * expected values are worked out afresh from the comparison rather than read back from the model,
 * so a stale model is caught as well as a stale view. The `idle` flag adds rules that can only be
 * asked once no work is left, such as that the comparison shown is of the documents now held.
 * `leftoverPairing` stands apart: it takes plain values for the two sides and returns the first
 * fault it meets.
 */
#include "Checks.h"

#include "World.h"
#include "models/SheetModel.h"
#include "shell/MainWindow.h"
#include "views/common/ChangeRowList.h"
#include "views/common/ChangeSidebar.h"
#include "views/common/CountChip.h"
#include "views/common/MiddleElidedLabel.h"
#include "views/common/SidebarFrame.h"
#include "views/documents/DocumentContentView.h"
#include "views/documents/DocumentHeader.h"
#include "views/documents/SummaryStrip.h"
#include "views/main/BusyOverlay.h"
#include "views/main/MainWindowContent.h"
#include "views/sheets/SheetContentView.h"
#include "views/sheets/SheetGridModel.h"
#include "views/sheets/SheetGridView.h"
#include "views/sheets/SheetHeader.h"
#include "views/sheets/SheetTabs.h"

#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <algorithm>
#include <tuple>

namespace vellumet::journeys {

namespace {

using models::Side;

// Writes the ids in list order, so 3 and 7 give "[3,7]" and an empty list gives "[]", which keeps
// an empty side of a message readable.
QString ids(const QList<int>& list) {
    QStringList parts;
    for (int id : list)
        parts << QString::number(id);
    return '[' + parts.join(',') + ']';
}

// What a change list shows: the ids of its change rows in order, and the
// rows drawn selected. Header rows of the spreadsheet list carry no id.
struct ListedRows {
    QList<int> ids;
    QList<int> selected;
};

// Reads the rows through the list's item model and its roles rather than from painted pixels, so
// it sees rows that are scrolled out of view too.
ListedRows listedRows(views::ChangeSidebar& sidebar) {
    ListedRows rows;
    const QAbstractItemModel* model = sidebar.list()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex index = model->index(r, 0);
        // Rows that can't be pressed are skipped before their id is read: `toInt()` on a missing
        // value gives 0, which is a valid change id and would look like a row for the first
        // change.
        if (!index.data(views::kRowPressableRole).toBool())
            continue;
        rows.ids << index.data(Qt::UserRole).toInt();
        if (index.data(views::kRowSelectedRole).toBool())
            rows.selected << index.data(Qt::UserRole).toInt();
    }
    return rows;
}

// The list against the model's listed ids, selection and position line.
void checkList(QStringList& broken, const QString& mode, views::ChangeSidebar& sidebar,
               const QList<int>& listed, qsizetype changeCount, std::optional<int> selected,
               const QString& position) {
    const ListedRows rows = listedRows(sidebar);
    // Order counts as well as content: rows 5, 2 against listed 2, 5 are reported.
    if (rows.ids != listed)
        broken << mode + ": the list shows " + ids(rows.ids) + ", the model lists " + ids(listed);
    // Change ids run from 0 to `changeCount` - 1. With no comparison the count is 0, so any change
    // row at all is reported.
    for (int id : rows.ids)
        if (id < 0 || id >= changeCount)
            broken << mode +
                          QStringLiteral(": a row names change %1 of %2").arg(id).arg(changeCount);
    // A selected change may be filtered out of the list, and then no row should be drawn selected.
    // With 2, 5, 7 listed, selecting 5 expects [5] and selecting 3 expects []. Since whole lists
    // are compared, two selected rows are caught too.
    const QList<int> shouldShow =
        selected && listed.contains(*selected) ? QList<int>{*selected} : QList<int>{};
    if (rows.selected != shouldShow)
        broken << mode + ": rows drawn selected " + ids(rows.selected) + ", selection " +
                      (selected ? QString::number(*selected) : QStringLiteral("none"));
    // The footer is compared only while the frame has a comparison; without one its text isn't
    // held to the position line.
    if (sidebar.frame()->hasComparison() && sidebar.frame()->footer()->text() != position)
        broken << mode + ": the footer says \"" + sidebar.frame()->footer()->text() +
                      "\", the model \"" + position + "\"";
}

// Checks the documents window against the app model. Whatever `idle` says, the selection, list,
// title, counts and header must agree with the comparison held at that moment; the rules inside
// `if (idle)` wait for the work to end.
void checkDocuments(QStringList& broken, World& world, bool idle) {
    models::AppModel& model = world.model();
    auto* view = world.window().content()->documentWindow();
    // The cast isn't checked at run time, so `changeList()` has to be a `ChangeSidebar` for
    // anything below to be valid.
    auto& sidebar = static_cast<views::ChangeSidebar&>(*view->changeList());
    const models::ComparisonRef& comparison = model.comparison();
    // The comparison may be null, which counts as no changes; the checks below then expect no
    // selection and an empty list.
    const qsizetype changes = comparison ? comparison->changes().size() : 0;

    if (model.selected() && !(comparison && comparison->change(model.selected())))
        broken << QStringLiteral("documents: selects change %1, which the comparison lacks")
                      .arg(*model.selected());
    // Applies the model's current filter and search to the comparison again. A model that changed
    // either without refreshing its list differs here, and so does one that kept a list after its
    // comparison went away.
    QList<int> fresh;
    if (comparison)
        for (const Change& c : comparison->changes(model.filter(), model.search()))
            fresh << c.id;
    if (model.filteredChanges() != fresh)
        broken << "documents: the model lists " + ids(model.filteredChanges()) + ", not " +
                      ids(fresh);
    checkList(broken, "documents", sidebar, model.filteredChanges(), changes, model.selected(),
              model.positionText());
    if (sidebar.frame()->hasComparison() != bool(comparison))
        broken << "documents: the list's frame disagrees on whether there is a comparison";

    if (comparison) {
        const Counts counts = comparison->counts();
        if (sidebar.frame()->title()->text() != views::changeCountTitle(counts.total()))
            broken << "documents: the title says " + sidebar.frame()->title()->text();
        // Matched to the chips by position, so this order has to be the order of the frame's
        // chips. The loop runs to `chipCount()`, so a chip added there needs its count added here
        // at the same index.
        const int chips[] = {counts.inserted, counts.deleted, counts.modified,
                             counts.moved,    counts.numbers, counts.tables};
        for (int i = 0; i < sidebar.frame()->chipCount(); ++i)
            if (sidebar.frame()->chip(i)->count() != chips[i])
                broken << QStringLiteral("documents: chip %1 counts %2, not %3")
                              .arg(sidebar.frame()->chip(i)->title())
                              .arg(sidebar.frame()->chip(i)->count())
                              .arg(chips[i]);
        if (model.redline().size() != comparison->rows().size())
            broken << QStringLiteral("documents: %1 redline paragraphs for %2 rows")
                          .arg(model.redline().size())
                          .arg(comparison->rows().size());
        const views::DocumentHeader* header = view->header();
        for (Side side : {Side::original, Side::revised}) {
            // A side without a badge reads as "-", so a missing badge is reported like a wrong
            // name instead of being dereferenced.
            const QString shown = header->badge(side) ? header->badge(side)->name()->text() : "-";
            const QString compared =
                side == Side::original ? comparison->old().name : comparison->new_().name;
            if (shown != compared)
                broken << "documents: the header names " + shown + ", the comparison " + compared;
        }
    }
    // The summary is held apart from the comparison and can outlive it. Each change id in it must
    // still resolve; with no comparison, none does.
    if (model.summaryModel()->summary()) {
        for (const SummaryPoint& point : *model.summaryModel()->summary())
            for (int id : point.changes)
                if (!(comparison && comparison->change(id)))
                    broken
                        << QStringLiteral("documents: a summary line points at change %1").arg(id);
        const views::SummaryStrip* strip = view->summaryStrip();
        // `isVisibleTo` asks whether the strip would show if the window did, so the line count is
        // checked even when the window itself is hidden. A strip hidden within the window may have
        // any number of lines.
        if (strip->isVisibleTo(&world.window()) &&
            strip->lineRows().size() != model.summaryModel()->summary()->size())
            broken << QStringLiteral("documents: the strip shows %1 lines of %2")
                          .arg(strip->lineRows().size())
                          .arg(model.summaryModel()->summary()->size());
    }

    if (idle) {
        if (model.summaryModel()->summarizing())
            broken << "documents: still summarizing with no job left";
        if (comparison && !world.documentsCancelled()) {
            // Compares name, format and number of blocks, not the text, which is enough to tell
            // which file a comparison was made from. A side that holds nothing never matches.
            const auto matches = [](const ExtractedDocument& compared,
                                    const models::DocumentRef& held) {
                return held && compared.name == held->name && compared.format == held->format &&
                       compared.blocks.size() == held->blocks.size();
            };
            if (!matches(comparison->old(), model.original()) ||
                !matches(comparison->new_(), model.revised()))
                broken << "documents: the comparison shown is of " + comparison->old().name +
                              " and " + comparison->new_().name + ", not of the documents held";
            // Other options are accepted while the model has a kept note; without one, the
            // comparison must have been made with the present options.
            if (comparison->options() != model.options() && !model.keptNote())
                broken << "documents: the comparison shown was made with other options";
        }
    }
    // Goes from the URLs to the documents, not the other way: a side with a document but no URL is
    // passed over, while a URL whose document is missing or has another name is reported.
    for (Side side : {Side::original, Side::revised})
        if (model.urls().contains(side)) {
            const models::DocumentRef& document = model.document(side);
            const QString file = model.urls().value(side).fileName();
            if (!document || document->name != file)
                broken << "documents: the " + title(side).toLower() + " side was read from " +
                              file + " but holds " + (document ? document->name : "nothing");
        }
}

// The same rules for the spreadsheets window, plus those for the current sheet, its grid and the
// tabs. The position line comes from `statusText()` here.
void checkSheets(QStringList& broken, World& world, bool idle) {
    models::SheetModel& model = *world.model().sheets();
    auto* view = world.window().content()->sheetWindow();
    auto& sidebar = static_cast<views::ChangeSidebar&>(*view->changeList());
    const models::SheetComparisonRef& comparison = model.comparison();
    const qsizetype changes = comparison ? comparison->changes().size() : 0;

    if (model.selected() && !(comparison && comparison->change(model.selected())))
        broken << QStringLiteral("spreadsheets: selects change %1, which the comparison lacks")
                      .arg(*model.selected());
    QList<int> fresh;
    if (comparison)
        for (const SheetChange& c : comparison->changes(model.filter(), model.search()))
            fresh << c.id;
    if (model.visibleChanges() != fresh)
        broken << "spreadsheets: the model lists " + ids(model.visibleChanges()) + ", not " +
                      ids(fresh);
    checkList(broken, "spreadsheets", sidebar, model.visibleChanges(), changes, model.selected(),
              model.statusText());

    if (comparison) {
        if (sidebar.frame()->title()->text() != views::changeCountTitle(comparison->counts().total))
            broken << "spreadsheets: the title says " + sidebar.frame()->title()->text();
        const QList<SheetDiff>& sheets = comparison->sheets();
        if (model.sheet() && (*model.sheet() < 0 || *model.sheet() >= sheets.size()))
            broken << QStringLiteral("spreadsheets: sheet %1 of %2")
                          .arg(*model.sheet())
                          .arg(sheets.size());
        const SheetDiff* diff = model.currentDiff();
        auto* grid = static_cast<views::SheetGridView*>(view->grid());
        // Null when the model has no current sheet, and then the cell and grid are not checked,
        // though the tabs still are.
        if (diff) {
            // Rows and columns count from 0, so in a sheet of 10 × 4 the last cell is 9,3 and a
            // cell at row 10 is reported.
            if (model.cell() && (model.cell()->row >= diff->rows.size() ||
                                 model.cell()->column >= diff->columns.size() ||
                                 model.cell()->row < 0 || model.cell()->column < 0))
                broken << QStringLiteral("spreadsheets: cell %1,%2 outside a sheet of %3 × %4")
                              .arg(model.cell()->row)
                              .arg(model.cell()->column)
                              .arg(diff->rows.size())
                              .arg(diff->columns.size());
            // A cell of a change is that change's: the inspector shows the
            // cell's change, the list the selected one.
            if (const std::optional<int> owner =
                    model.cell() ? diff->cellChange(*model.cell()) : std::nullopt;
                owner && owner != model.selected())
                broken << QStringLiteral("spreadsheets: the grid's cell %1,%2 is change %3, the "
                                         "list selects %4")
                              .arg(model.cell()->row)
                              .arg(model.cell()->column)
                              .arg(*owner)
                              .arg(model.selected() ? QString::number(*model.selected())
                                                    : QStringLiteral("none"));
            // Compares addresses, so a grid holding an equal copy of the sheet fails too. The
            // sizes are compared only once the grid is known to have the right sheet; otherwise
            // one mistake would be reported twice.
            if (grid->gridModel()->diff() != diff)
                broken << "spreadsheets: the grid shows another sheet than the model's";
            else if (grid->gridModel()->rowCount() != diff->rows.size() ||
                     grid->gridModel()->columnCount() != diff->columns.size())
                broken << "spreadsheets: the grid's size differs from its sheet's";
        }
        if (view->tabs()->tabs().size() != sheets.size())
            broken << QStringLiteral("spreadsheets: %1 tabs for %2 sheets")
                          .arg(view->tabs()->tabs().size())
                          .arg(sheets.size());
        // Adds each tab's bool as 0 or 1. The total must be 1 with a current sheet and 0 without,
        // so two tabs drawn selected are caught as well as none.
        int selectedTabs = 0;
        for (const views::SheetTab* tab : view->tabs()->tabs())
            selectedTabs += tab->isSelected();
        if (selectedTabs != (diff ? 1 : 0))
            broken << QStringLiteral("spreadsheets: %1 tabs drawn selected").arg(selectedTabs);
        const views::SheetHeader* header = view->header();
        for (Side side : {Side::original, Side::revised}) {
            const QString shown = header->badge(side) ? header->badge(side)->name()->text() : "-";
            const QString compared =
                side == Side::original ? comparison->old().name : comparison->new_().name;
            if (shown != compared)
                broken << "spreadsheets: the header names " + shown + ", the comparison " +
                              compared;
        }
        if (idle && !world.sheetsCancelled()) {
            // As for documents, with the number of sheets in place of the number of blocks.
            const auto matches = [](const Workbook& compared, const models::WorkbookRef& held) {
                return held && compared.name == held->name && compared.format == held->format &&
                       compared.sheets.size() == held->sheets.size();
            };
            if (!matches(comparison->old(), model.original()) ||
                !matches(comparison->new_(), model.revised()))
                broken << "spreadsheets: the comparison shown is of " + comparison->old().name +
                              " and " + comparison->new_().name + ", not of the workbooks held";
            // Spreadsheets have no exception for a kept note: at rest and not cancelled, the
            // options must be equal.
            if (!(comparison->options() == model.options()))
                broken << "spreadsheets: the comparison shown was made with other options";
        }
    }
}

// Once the work is done, each file the user opened last is held by a side
// of either window, or an error since named it. An error that names no
// file of the journey's counts as naming it: some sentences name none.
void checkLastOpened(QStringList& broken, World& world) {
    // Empty until something has been opened, when there is nothing to look for.
    const std::optional<World::Opened>& opened = world.lastOpened();
    if (!opened)
        return;
    // Paths from both windows go into one list, because a file may end up in either.
    QStringList held;
    for (const QUrl& url : world.model().urls())
        held << url.toLocalFile();
    for (const QUrl& url : world.model().sheets()->urls())
        held << url.toLocalFile();
    const QStringList fixtures = world.fixtures().all();
    const auto namesAFixture = [&](const QString& error) {
        return std::ranges::any_of(fixtures, [&](const QString& path) {
            return error.contains(QFileInfo(path).fileName());
        });
    };
    // If the last file was a.docx, an error naming a.docx accounts for it, and so does one naming
    // no fixture. An error naming only b.docx doesn't, and a.docx must then be held.
    for (const QString& path : opened->paths) {
        const QString file = QFileInfo(path).fileName();
        const bool named = std::ranges::any_of(opened->errorsSince, [&](const QString& error) {
            return error.contains(file) || !namesAFixture(error);
        });
        if (!held.contains(path) && !named)
            broken << "the file opened last, " + file +
                          ", is held by no side and no error named it";
    }
}

// Works for both models, as each has `urls()`, `original()` and `revised()`. Path and document are
// read separately, because a side can hold a document that has no URL; its path is then empty
// while `held` is true.
template <class Model> HeldSide heldSide(const Model& model, Side side) {
    const auto& urls = model.urls();
    return HeldSide{
        .path = urls.contains(side) ? std::optional(urls.value(side).toLocalFile()) : std::nullopt,
        .held = side == Side::original ? bool(model.original()) : bool(model.revised())};
}

// A progress text with nothing left to finish it for this long is a hang:
// the only work not in the runner is the short pause before Numbers.
constexpr qint64 kStuckBusyMs = 5000;

} // namespace

// Finds a file that was opened together with another but now sits beside something older, or alone
// as the revised side. Returns nothing when the pairing is sound.
std::optional<QString> leftoverPairing(const World& world, const QString& where,
                                       const HeldSide& original, const HeldSide& revised) {
    const auto opening = [&](const HeldSide& side) {
        return side.path ? world.openingOf(*side.path) : std::nullopt;
    };
    // Tries each side as the one opened with another file, the original first. The flag is needed
    // because only the revised side is wrong to stand alone.
    for (const auto& [side, other, isRevised] :
         {std::tuple(original, revised, false), std::tuple(revised, original, true)}) {
        const std::optional<World::Opening> mine = opening(side);
        if (!mine || !mine->together)
            continue;
        const QString file = QFileInfo(*side.path).fileName();
        if (!other.held) {
            if (isRevised)
                return where + ": " + file +
                       ", opened with another file, is the revised side with no original";
            continue;
        }
        // Reports only an older partner. If a pair was opening 3, a partner from opening 2 is a
        // leftover, while one from opening 4 replaced half of the pair later and is fine. A
        // partner with no path or no known opening is let through, so `other.path` is set wherever
        // it is dereferenced.
        const std::optional<World::Opening> theirs = opening(other);
        if (theirs && theirs->number < mine->number)
            return where + ": " + file + ", opened with another file, is paired with " +
                   QFileInfo(*other.path).fileName() + ", opened before them";
    }
    return std::nullopt;
}

// Returns an empty list when all the rules hold. Starts from the faults the world gathered between
// checks, then adds those found now.
QStringList brokenInvariants(World& world, bool idle) {
    QStringList broken = world.takeBrokenEvents();
    checkDocuments(broken, world, idle);
    checkSheets(broken, world, idle);
    if (const auto leftover =
            leftoverPairing(world, "documents", heldSide(world.model(), Side::original),
                            heldSide(world.model(), Side::revised)))
        broken << *leftover;
    if (const auto leftover = leftoverPairing(world, "spreadsheets",
                                              heldSide(*world.model().sheets(), Side::original),
                                              heldSide(*world.model().sheets(), Side::revised)))
        broken << *leftover;
    // Applies whether or not `idle` is set. The seconds are cut, not rounded, so 6500 ms reads as
    // "6 s".
    if (const qint64 stuck = world.busyWithoutWorkMs(); stuck > kStuckBusyMs)
        broken << QStringLiteral("busy for %1 s with no work left: %2")
                      .arg(stuck / 1000)
                      .arg(world.model().busy().value_or(QString()));
    if (idle)
        checkLastOpened(broken, world);
    models::AppModel& model = world.model();
    views::MainWindowContent& content = *world.window().content();
    if (world.window().windowTitle() != views::windowTitle(model))
        broken << "the window is titled " + world.window().windowTitle() + ", not " +
                      views::windowTitle(model);
    if (idle && model.busy())
        broken << "busy with no job left: " + *model.busy();
    // `isVisible()` is true only if the parents are visible too, so the window has to be on screen
    // for this to agree with a busy model.
    if (content.busyOverlay()->isVisible() != bool(model.busy()))
        broken << "the busy panel shows while the model is " +
                      (model.busy() ? *model.busy() : QStringLiteral("idle"));
    // The alert may not exist, so it is tested before its visibility and text are read; an alert
    // still showing an earlier error fails on the text.
    if (model.error() && !(content.errorAlert() && content.errorAlert()->isVisible() &&
                           content.errorAlert()->text() == *model.error()))
        broken << "the error " + *model.error() + " is not on screen";
    return broken;
}

} // namespace vellumet::journeys
