/*
 * Plays a repeatable random walk through the application: user actions, files changed on disk and
 * background jobs delivered in random order, with the invariants checked after each step.
 * runJourney gives each step its own generator, made from the seed and the step's number; kindOf
 * draws a kind from the weighted table kSteps, and its function acts through a Stage. A function
 * that returns none gives its turn to another draw. Answers for file panels are queued in the
 * World before the action that may ask for them. The walk ends at the first broken invariant or
 * after a last delivery of every job.
 */
#include "Journey.h"

#include "Checks.h"
#include "World.h"
#include "models/SheetModel.h"
#include "shell/AppDelegate.h"
#include "shell/MainWindow.h"
#include "views/common/ChangeRowList.h"
#include "views/common/ChangeSidebar.h"
#include "views/common/CountChip.h"
#include "views/common/DropSlotWidget.h"
#include "views/common/SegmentedControl.h"
#include "views/common/SidebarFrame.h"
#include "views/common/StartPage.h"
#include "views/documents/DocumentContentView.h"
#include "views/documents/DocumentHeader.h"
#include "views/documents/StartView.h"
#include "views/documents/SummaryStrip.h"
#include "views/main/BusyOverlay.h"
#include "views/main/ContentToolbar.h"
#include "views/main/MainWindowContent.h"
#include "views/main/ModePicker.h"
#include "views/menus/MenuCommands.h"
#include "views/settings/SettingsWindow.h"
#include "views/sheets/SheetContentView.h"
#include "views/sheets/SheetHeader.h"
#include "views/sheets/SheetStartView.h"
#include "views/sheets/SheetTabs.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <functional>
#include <random>

namespace vellumet::journeys {

namespace {

using models::CompareMode;
using models::Side;
using Rng = std::mt19937_64;

// How long a settling step waits, after the last job it delivered, for
// work started by a timer (the pause before Numbers is asked) to reach the
// runner.
constexpr int kTimerGraceMs = 300;
constexpr int kTimerPollMs = 10;
// Kinds of step drawn until one can be taken in the window's state.
constexpr int kStepAttempts = 8;
// Work that goes on this long, or starts this many jobs, when every job is
// delivered at once, never ends: a journey's 40 steps start a few hundred
// at most, in well under a minute.
constexpr int kMostJobsAtOnce = 2000;
constexpr qint64 kLongestDeliveryMs = 60000;

// With one item or none the answer is 0 and nothing is drawn from the generator. 0 is no valid
// index into an empty list, so callers rule that case out first.
int pick(Rng& rng, qsizetype n) {
    return n <= 1 ? 0 : int(std::uniform_int_distribution<qsizetype>(0, n - 1)(rng));
}

bool chance(Rng& rng, double p) {
    return std::bernoulli_distribution(p)(rng);
}

// A null result means there was nothing to choose from; the steps turn it into "could not be
// taken".
template <class T> T* any(Rng& rng, const QList<T*>& list) {
    return list.isEmpty() ? nullptr : list[pick(rng, list.size())];
}

// The widgets of a kind a user can reach now: shown and enabled.
template <class T> QList<T*> reachable(QWidget* root) {
    // A null root gives an empty list, so the settings window can be passed before it was ever
    // opened. isVisible is false for a widget with a hidden ancestor, which leaves out the pages
    // of a stack that are not in front. The root itself is not part of the result.
    QList<T*> found;
    if (!root || !root->isVisible())
        return found;
    for (T* w : root->findChildren<T*>())
        if (w->isVisible() && w->isEnabled())
            found << w;
    return found;
}

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// Types `text` a character at a time, as a keyboard would deliver it;
// characters without a key of their own arrive as text alone.
void type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &key);
        }
    }
}

// Without a point the click goes to the centre. QPoint(0, 0) counts as no point, so the exact
// corner cannot be asked for.
void click(QWidget* widget, QPoint at = {}) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// The application the steps act on, with the few things a step looks up.
struct Stage {
    // Lives for one step. The generator is that step's own, so the draws made through the stage
    // take nothing from other steps.
    World& world;
    Rng& rng;

    models::AppModel& model() { return world.model(); }
    shell::MainWindow& window() { return world.window(); }
    views::MainWindowContent& content() { return *world.window().content(); }
    bool sheets() { return model().compareMode() == CompareMode::spreadsheets; }
    // The cast is unchecked: the change list of both windows has to be a ChangeSidebar. Which of
    // the two is meant depends on the mode at the time of the call, so a step that may switch the
    // mode must ask again afterwards.
    views::ChangeSidebar& sidebar() {
        QWidget* list = sheets() ? content().sheetWindow()->changeList()
                                 : content().documentWindow()->changeList();
        return static_cast<views::ChangeSidebar&>(*list);
    }
    // Null while a comparison or anything else covers the page; the steps then take the menu or
    // another route.
    views::StartPage* startPage() {
        views::StartPage* page =
            sheets() ? static_cast<views::StartPage*>(content().sheetWindow()->startView())
                     : content().documentWindow()->startView();
        return page->isVisible() ? page : nullptr;
    }
    QString anyFile() {
        // The 30% that draw from all files can still land on a pair. With 18 files in pairs and 15
        // strays a stray comes up with a chance of 0.3 × 15/33, about one draw in seven, so
        // journeys spend most steps on files that can be compared.
        const Fixtures& f = world.fixtures();
        if (chance(rng, 0.7)) {
            const QStringList& pair = f.pairs[pick(rng, f.pairs.size())];
            return pair[pick(rng, pair.size())];
        }
        const QStringList all = f.all();
        return all[pick(rng, all.size())];
    }
    // One to three files, most often an original and its edited version.
    QList<QUrl> someFiles() {
        // Six times in ten a pair, half of these with the edited version first. Otherwise one to
        // three independent draws, in which the same file may appear twice.
        QList<QUrl> urls;
        if (chance(rng, 0.6)) {
            const QStringList& pair =
                world.fixtures().pairs[pick(rng, world.fixtures().pairs.size())];
            urls << QUrl::fromLocalFile(pair[0]) << QUrl::fromLocalFile(pair[1]);
            if (chance(rng, 0.5))
                urls.swapItemsAt(0, 1);
        } else {
            for (int i = 0, n = 1 + pick(rng, 3); i < n; ++i)
                urls << QUrl::fromLocalFile(anyFile());
        }
        return urls;
    }
    QString urlNames(const QList<QUrl>& urls) {
        QStringList names;
        for (const QUrl& url : urls)
            names << url.fileName();
        return names.join(", ");
    }
    // Where a save panel's answer points: a fresh file, nothing (cancelled)
    // or a folder that does not exist.
    std::optional<QUrl> saveTarget() {
        // Two rolls in ten cancel, two point into the missing folder and six name a file. The
        // names come from 1000 numbers, so a later export of the same journey can meet an earlier
        // one.
        const int roll = pick(rng, 10);
        if (roll < 2)
            return std::nullopt;
        if (roll < 4)
            return QUrl::fromLocalFile(world.scratch() + "/no such folder/export.out");
        return QUrl::fromLocalFile(
            QStringLiteral("%1/export-%2.out").arg(world.scratch()).arg(pick(rng, 1000)));
    }
    // Goes down into submenus and returns just the items that do something: the entry that opens a
    // submenu is replaced by what the submenu holds.
    QList<QAction*> menuActions(QMenu* menu) {
        QList<QAction*> found;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            if (action->menu())
                found << menuActions(action->menu());
            else if (action->isEnabled())
                found << action;
        }
        return found;
    }
    // The title has to match in full once the mnemonic marks are gone, including the single
    // character "…". A hidden or disabled item is not found, so trigger() returns none and the
    // step gives way to another kind.
    QAction* menuAction(const QString& title) {
        for (QMenu* menu : {world.menus().fileMenu(), world.menus().editMenu(),
                            world.menus().changesMenu(), world.menus().viewMenu()})
            for (QAction* action : menuActions(menu))
                if (action->text().remove('&') == title)
                    return action;
        return nullptr;
    }
    std::optional<QString> trigger(const QString& title) {
        if (QAction* action = menuAction(title)) {
            action->trigger();
            return "menu " + title;
        }
        return std::nullopt;
    }
};

// Drags `urls` over the slot and drops them when it takes the drag.
bool dropOn(views::DropSlotWidget* slot, const QList<QUrl>& urls) {
    // sendEvent returns after the widget has handled the event, so the mime data can live on the
    // stack for both events. The drop is sent only after the drag was accepted, as Qt does for a
    // real drag.
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(slot->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(slot, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(slot->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(slot, &drop);
    return drop.isAccepted();
}

// --- The steps -------------------------------------------------------------

// What a step did; none when it could not be taken in the window's state,
// and another kind of step is drawn in its place.
using Step = std::optional<QString>;

Step chooseFile(Stage& s) {
    const Side side = chance(s.rng, 0.5) ? Side::original : Side::revised;
    const QString file = s.anyFile();
    // Queued before the click or the menu item, since the panel takes its answer while that runs.
    // The opened file is not noted here: runJourney notes what the panel answered once the step is
    // over.
    s.world.dialogs().opens.push_back(QUrl::fromLocalFile(file));
    views::StartPage* page = s.startPage();
    if (page && chance(s.rng, 0.5)) {
        click(page->slot(side)->button());
        return "choose " + title(side).toLower() + " on the start page: " + fileName(file);
    }
    const Step did = s.trigger(side == Side::original ? "Choose Original…" : "Choose Revised…");
    return did ? std::optional(*did + ": " + fileName(file)) : std::nullopt;
}

Step dropFiles(Stage& s) {
    const QList<QUrl> urls = s.someFiles();
    if (views::StartPage* page = s.startPage(); page && chance(s.rng, 0.6)) {
        const Side side = chance(s.rng, 0.5) ? Side::original : Side::revised;
        // A refused drop is a step all the same, but nothing is noted as opened, as the checks
        // would otherwise expect these files to be shown.
        const bool taken = dropOn(page->slot(side), urls);
        if (taken)
            s.world.noteOpened(urls);
        return "drop on the " + title(side).toLower() + " slot: " + s.urlNames(urls) +
               (taken ? "" : " (refused)");
    }
    s.world.delegate().open(urls);
    // The file manager's files reach the model on the next turn of the loop.
    s.world.settle();
    s.world.noteOpened(urls);
    return "open from the file manager: " + s.urlNames(urls);
}

// A file shown or being read, changed by another program meanwhile.
Step changeFileOnDisk(Stage& s) {
    const QStringList files = s.world.filesInUse();
    if (files.isEmpty())
        return std::nullopt;
    const QString path = files[pick(s.rng, files.size())];
    struct Change {
        World::FileChange change;
        const char* name;
    };
    const Change changes[] = {
        {World::FileChange::remove, "delete"},
        {World::FileChange::truncate, "truncate"},
        {World::FileChange::halfWritten, "rewrite, caught half-written"},
        {World::FileChange::rewrite, "rewrite in place"},
        {World::FileChange::replaceAtomically, "replace atomically"},
        {World::FileChange::lock, "take every permission from"},
        {World::FileChange::restore, "put back"},
    };
    // Each change is equally likely. One that fails is still a step taken, and its text says so.
    const Change& change = changes[pick(s.rng, std::size(changes))];
    const bool done = s.world.changeFile(path, change.change);
    return QStringLiteral("another program: %1 %2%3")
        .arg(change.name, fileName(path), done ? QString() : QStringLiteral(" (could not)"));
}

// A second start of the application hands its files to the window: often
// a document and a spreadsheet at once, or three files.
Step secondLaunch(Stage& s) {
    const Fixtures& f = s.world.fixtures();
    // Splits the fixtures by suffix alone, so the empty, noisy and missing files take part as
    // well. Each kind must have at least one file, because the result is indexed without a test
    // for an empty list.
    const auto ofKind = [&](bool spreadsheet) {
        QStringList files;
        for (const QString& path : f.all()) {
            const QString ext = QFileInfo(path).suffix();
            const bool sheet = ext == "csv" || ext == "tsv" || ext == "xlsx" || ext == "numbers";
            if (sheet == spreadsheet)
                files << path;
        }
        return QUrl::fromLocalFile(files[pick(s.rng, files.size())]);
    };
    QList<QUrl> urls;
    switch (pick(s.rng, 3)) {
    case 0:
        urls << ofKind(false) << ofKind(true);
        if (chance(s.rng, 0.5))
            urls.swapItemsAt(0, 1);
        break;
    case 1:
        for (int i = 0; i < 3; ++i)
            urls << QUrl::fromLocalFile(s.anyFile());
        break;
    default:
        urls = s.someFiles();
    }
    s.world.delegate().openForwarded(urls);
    s.world.settle();
    s.world.noteOpened(urls);
    return "second launch with " + s.urlNames(urls);
}

Step samples(Stage& s) {
    // The samples replace whatever was being read.
    s.world.forgetOpened();
    if (views::StartPage* page = s.startPage(); page && chance(s.rng, 0.5)) {
        click(page->samplesButton());
        return "samples button";
    }
    return s.trigger(s.sheets() ? "Try the Sample Workbooks" : "Try the Sample Documents");
}

Step swap(Stage& s) {
    QToolButton* button = s.sheets() ? s.content().sheetWindow()->header()->swapButton()
                                     : s.content().documentWindow()->header()->swapButton();
    // The chance is tested last, so it is drawn only when the button can be clicked; the menu item
    // serves as the other way in.
    if (button && button->isVisible() && button->isEnabled() && chance(s.rng, 0.5)) {
        click(button);
        return "swap button";
    }
    return s.trigger("Swap Original and Revised");
}

Step clear(Stage& s) {
    const Step did = s.trigger("New Comparison");
    // Forgets the opened files only when the item could be triggered. Otherwise the comparison
    // stays and so does what is expected of it.
    if (did)
        s.world.forgetOpened();
    return did;
}

Step switchMode(Stage& s) {
    views::SegmentedControl* picker = s.content().toolBar()->modePicker();
    // The current segment can be drawn too, which makes a click that asks for the mode already
    // shown.
    const int segment = pick(s.rng, picker->count());
    click(picker->segment(segment));
    return QStringLiteral("mode picker segment %1").arg(segment);
}

Step switchView(Stage& s) {
    views::SegmentedControl* picker = s.content().toolBar()->viewPicker();
    if (!picker->isVisible() || !picker->isEnabled())
        return std::nullopt;
    const int segment = pick(s.rng, picker->count());
    click(picker->segment(segment));
    return QStringLiteral("view picker segment %1").arg(segment);
}

Step toggle(QAction* item) {
    if (!item)
        return std::nullopt;
    // The checked state is read after the trigger, so the text tells what the option became.
    item->trigger();
    return "toggle " + item->text().remove('&') + (item->isChecked() ? " on" : " off");
}

Step toggleOption(Stage& s) {
    views::ContentToolbar& toolbar = *s.content().toolBar();
    return toggle(any(s.rng, s.sheets() ? toolbar.optionItems() : toolbar.ignoreItems()));
}

// Files opened, and an option turned before their reads end: the moment a
// user changes their mind about text recognition while a scan is read. In
// the document window that option is most often the one turned.
Step openThenToggle(Stage& s) {
    const Step opened = chance(s.rng, 0.5) ? chooseFile(s) : dropFiles(s);
    if (!opened)
        return std::nullopt;
    // The toolbar's options are chosen after the files were opened, because opening can switch
    // between documents and spreadsheets. No job is delivered in between, so the reads are still
    // held when the option turns.
    views::ContentToolbar& toolbar = *s.content().toolBar();
    QAction* item = nullptr;
    if (!s.sheets() && chance(s.rng, 0.7))
        for (QAction* action : toolbar.ignoreItems())
            if (action->text().contains(QStringLiteral("OCR")))
                item = action;
    // Taken when the preferred option was not drawn or does not exist, and in the spreadsheet
    // window.
    if (!item)
        item = any(s.rng, s.sheets() ? toolbar.optionItems() : toolbar.ignoreItems());
    // The files are already open at this point, so the step counts even when there was no option
    // to turn.
    const Step toggled = toggle(item);
    return *opened + ", then " + toggled.value_or(QStringLiteral("no option"));
}

// Entries at the edges of what a number field may take: a decimal comma, a negative number, words,
// an empty text, spaces around a digit, a digit outside ASCII, and 1e400, which lies past the
// largest double of about 1.8e308.
const QStringList kTolerances = {"0",   "0.5",   "1e3", "12,5", "-1",     "abc", "nan",
                                 "inf", "1e400", "",    " 2 ",  "0.0001", "٣"};

Step typeTolerance(Stage& s) {
    // The same setting has a field in the spreadsheet header and one in the settings window. The
    // header's is used while visible, the other only when that window exists.
    QLineEdit* field = s.content().sheetWindow()->header()->toleranceField();
    if (!field->isVisible() && s.world.settings())
        field = s.world.settings()->view()->toleranceField();
    if (!field || !field->isVisible() || !field->isEnabled())
        return std::nullopt;
    const QString text = kTolerances[pick(s.rng, kTolerances.size())];
    field->setFocus();
    // Selecting and deleting first makes the typed text the whole content of the field.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    type(field, text);
    // The two ways a person ends an entry: with Return, or by leaving the field, in which case no
    // Return ever arrives.
    if (chance(s.rng, 0.7))
        QTest::keyClick(field, Qt::Key_Return);
    else
        s.window().setFocus();
    return "tolerance \"" + text + "\"";
}

// A combo box as the keyboard moves it: up, down, first or last.
Step moveCombo(Stage& s, QComboBox* combo, const QString& what) {
    if (!combo || !combo->isVisible() || !combo->isEnabled())
        return std::nullopt;
    const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End};
    const Qt::Key key = keys[pick(s.rng, 4)];
    combo->setFocus();
    // The text is read after the key, so the step's record shows where the box ended up. At either
    // end of the list a key may leave it where it was.
    QTest::keyClick(combo, key);
    return what + ": " + combo->currentText();
}

Step keyColumn(Stage& s) {
    return moveCombo(s, s.content().sheetWindow()->header()->keyPicker(), "key column");
}

Step settings(Stage& s) {
    // The first settings step just opens the window; while it is open, later ones turn a box,
    // change the tab, type a tolerance or close it again.
    views::SettingsWindow* window = s.world.settings();
    if (!window || !window->isVisible())
        return s.trigger("Settings…");
    switch (pick(s.rng, 4)) {
    case 0: {
        QCheckBox* box = any(s.rng, reachable<QCheckBox>(window));
        if (!box)
            return std::nullopt;
        click(box);
        return "settings: " + box->text() + (box->isChecked() ? " on" : " off");
    }
    case 1: {
        QTabBar* tabs = window->view()->tabBar();
        const int tab = pick(s.rng, tabs->count());
        click(tabs, tabs->tabRect(tab).center());
        return "settings tab " + tabs->tabText(tab);
    }
    case 2:
        return typeTolerance(s);
    default:
        window->close();
        return "close the settings";
    }
}

Step filter(Stage& s) {
    views::SidebarFrame& frame = *s.sidebar().frame();
    if (!frame.hasComparison())
        return std::nullopt;
    if (chance(s.rng, 0.5)) {
        QList<views::CountChip*> chips;
        for (int i = 0; i < frame.chipCount(); ++i)
            if (frame.chip(i)->isVisible())
                chips << frame.chip(i);
        // Without a visible chip the step goes on to the filter's combo box and is not lost.
        if (views::CountChip* chip = any(s.rng, chips)) {
            click(chip);
            return "chip " + chip->title();
        }
    }
    return moveCombo(s, frame.picker(), "filter");
}

const QString kSearchLetters = QStringLiteral("aeinrst 0123$%.é→Z-");

Step search(Stage& s) {
    views::SidebarFrame& frame = *s.sidebar().frame();
    QLineEdit* field = frame.searchField();
    if (!field->isVisible())
        return std::nullopt;
    field->setFocus();
    // A roll of 0 without a visible clear button falls through to typing. Typing adds to what the
    // field holds, so longer searches build up over several steps and are cut back by the
    // deletions.
    const int roll = pick(s.rng, 5);
    if (roll == 0 && frame.clearButton()->isVisible()) {
        click(frame.clearButton());
        return "clear the search";
    }
    if (roll == 1) {
        for (int i = 0, n = 1 + pick(s.rng, 3); i < n; ++i)
            QTest::keyClick(field, Qt::Key_Backspace);
        return "search, deleted to \"" + field->text() + "\"";
    }
    // A character at a time, as typed.
    for (int i = 0, n = 1 + pick(s.rng, 4); i < n; ++i)
        type(field, QString(kSearchLetters[pick(s.rng, kSearchLetters.size())]));
    return "search \"" + field->text() + "\"";
}

Step selectRow(Stage& s) {
    views::ChangeRowList* list = s.sidebar().list();
    if (!list->isVisible())
        return std::nullopt;
    if (chance(s.rng, 0.6) && list->rowCount() > 0) {
        // The height is that of the viewport, not of the rows, so a click can also land below the
        // last row.
        const QPoint at(list->viewport()->width() / 2, pick(s.rng, list->viewport()->height()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        return QStringLiteral("click the list at %1").arg(at.y());
    }
    const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
    list->setFocus();
    QTest::keyClick(list, keys[pick(s.rng, 5)]);
    return "a key in the list";
}

Step stepChange(Stage& s) {
    views::ContentToolbar& toolbar = *s.content().toolBar();
    const bool next = chance(s.rng, 0.5);
    QAction* action = next ? toolbar.nextAction() : toolbar.previousAction();
    if (chance(s.rng, 0.5) && action->isEnabled()) {
        action->trigger();
        return next ? "toolbar next" : "toolbar previous";
    }
    return s.trigger(next ? "Next Change" : "Previous Change");
}

Step scroll(Stage& s) {
    QAbstractScrollArea* area = any(s.rng, reachable<QAbstractScrollArea>(&s.window()));
    if (!area)
        return std::nullopt;
    QScrollBar* bar = chance(s.rng, 0.8) ? area->verticalScrollBar() : area->horizontalScrollBar();
    // The + 1 makes the maximum reachable: a bar from 0 to 40 draws from 41 values. A bar with
    // nothing to scroll has equal ends and stays at its minimum.
    const int value = bar->minimum() + pick(s.rng, bar->maximum() - bar->minimum() + 1);
    bar->setValue(value);
    return QStringLiteral("scroll %1 to %2").arg(area->metaObject()->className()).arg(value);
}

Step clickCell(Stage& s) {
    QWidget* grid = s.content().sheetWindow()->grid();
    auto* view = qobject_cast<QAbstractScrollArea*>(grid);
    if (!view || !view->isVisible())
        return std::nullopt;
    const QPoint at(pick(s.rng, view->viewport()->width()),
                    pick(s.rng, view->viewport()->height()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    return QStringLiteral("click the grid at %1,%2").arg(at.x()).arg(at.y());
}

// The keys that move the selected cell, as a keyboard sends them.
Step gridKey(Stage& s) {
    QWidget* grid = s.content().sheetWindow()->grid();
    if (!grid->isVisible())
        return std::nullopt;
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
    };
    const Key keys[] = {
        {Qt::Key_Up, {}, "up"},
        {Qt::Key_Down, {}, "down"},
        {Qt::Key_Left, {}, "left"},
        {Qt::Key_Right, {}, "right"},
        {Qt::Key_Home, {}, "home"},
        {Qt::Key_End, {}, "end"},
        {Qt::Key_Home, Qt::ControlModifier, "ctrl+home"},
        {Qt::Key_End, Qt::ControlModifier, "ctrl+end"},
        {Qt::Key_PageUp, {}, "page up"},
        {Qt::Key_PageDown, {}, "page down"},
    };
    const Key& key = keys[pick(s.rng, std::size(keys))];
    grid->setFocus();
    // One key, pressed up to three times, so the selection can run against an edge of the grid.
    for (int i = 0, n = 1 + pick(s.rng, 3); i < n; ++i)
        QTest::keyClick(grid, key.key, key.modifiers);
    return QStringLiteral("%1 in the grid").arg(key.name);
}

Step sheetTab(Stage& s) {
    views::SheetTabs* tabs = s.content().sheetWindow()->tabs();
    QList<views::SheetTab*> shown;
    for (views::SheetTab* tab : tabs->tabs())
        if (tab->isVisible())
            shown << tab;
    views::SheetTab* tab = any(s.rng, shown);
    if (!tab)
        return std::nullopt;
    click(tab);
    return "sheet tab " + tab->sheetName();
}

Step resize(Stage& s) {
    // 700 to 1699 wide and 450 to 1149 high. The text names the size asked for; a minimum size of
    // the window may make the real one larger.
    const QSize size(700 + pick(s.rng, 1000), 450 + pick(s.rng, 700));
    s.window().resize(size);
    return QStringLiteral("resize to %1 × %2").arg(size.width()).arg(size.height());
}

Step exportFile(Stage& s) {
    views::ContentToolbar& toolbar = *s.content().toolBar();
    QList<QAction*> items = s.sheets() ? toolbar.sheetExportItems() : toolbar.exportItems();
    // print() takes the last item of the same lists, so both functions rely on the print item
    // staying at the end. The list changed here is a local copy.
    items.removeLast(); // the print item
    QAction* item = any(s.rng, items);
    if (!item || !item->isEnabled())
        return std::nullopt;
    const std::optional<QUrl> target = s.saveTarget();
    // A cancelled panel is queued as an empty optional. It has to be queued like any other answer,
    // so that the panel finds "cancel" and not an empty queue.
    s.world.dialogs().saves.push_back(target);
    item->trigger();
    // The scratch folder's name differs from run to run. Cutting it off keeps the step texts of a
    // seed the same in each run.
    return item->text().remove('&') + " → " +
           (target ? target->toLocalFile().mid(s.world.scratch().size()) : QString("cancel"));
}

Step print(Stage& s) {
    views::ContentToolbar& toolbar = *s.content().toolBar();
    QAction* item = (s.sheets() ? toolbar.sheetExportItems() : toolbar.exportItems()).last();
    if (!item->isEnabled())
        return std::nullopt;
    item->trigger();
    return item->text().remove('&');
}

Step cancel(Stage& s) {
    QPushButton* button = s.content().busyOverlay()->cancelButton();
    if (!button->isVisible())
        return std::nullopt;
    click(button);
    // The files being read will not be shown after a cancel, so the checks must not wait for them.
    s.world.forgetOpened();
    return "cancel";
}

Step deliverOne(Stage& s) {
    HeldRunner& runner = s.world.runner();
    if (runner.pending() == 0)
        return std::nullopt;
    // Any waiting job may be the next to finish, so jobs can end in another order than they were
    // started. The count is read before the delivery changes it: index 0 of three jobs gives
    // "deliver job 1 of 3".
    const size_t index = size_t(pick(s.rng, qsizetype(runner.pending())));
    const size_t of = runner.pending();
    runner.deliver(index);
    return QStringLiteral("deliver job %1 of %2").arg(index + 1).arg(of);
}

// Delivers every job, in a random order, until none is left, also those
// started by a timer meanwhile.
Step deliverAll(Stage& s) {
    // Two clocks run here: `took` limits the whole delivery, and `waited` measures the quiet time
    // since the last delivered job. The inner loop empties the runner; the outer one gives timers
    // the chance to fill it again. The function returns a text on each path, so it never counts as
    // a step that could not be taken.
    HeldRunner& runner = s.world.runner();
    int delivered = 0;
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer took;
    took.start();
    for (;;) {
        while (runner.pending() > 0) {
            // Either limit ends the loop, and the broken moment recorded in the World is what
            // makes the next check fail. Without a limit, work that starts itself again would keep
            // the journey here for good.
            if (delivered >= kMostJobsAtOnce || took.elapsed() > kLongestDeliveryMs) {
                s.world.noteBroken(QStringLiteral("the work never ends: %1 jobs delivered in %2 s, "
                                                  "%3 more waiting")
                                       .arg(delivered)
                                       .arg(took.elapsed() / 1000)
                                       .arg(runner.pending()));
                return QStringLiteral("deliver every job (%1, and more kept coming)")
                    .arg(delivered);
            }
            runner.deliver(size_t(pick(s.rng, qsizetype(runner.pending()))));
            ++delivered;
            // What the finished job started reaches the runner before the loop tests it again.
            s.world.settle();
            // A job's end may start a timer: its grace counts from here.
            waited.restart();
        }
        // An idle model ends the wait at once. A busy one with an empty runner may have a timer
        // pending, so it gets 300 ms from the last delivery, in pauses of 10 ms that let the event
        // loop run. If it is still busy after that, the loop ends and the checks judge the state.
        if (!s.model().busy() || waited.elapsed() > kTimerGraceMs)
            break;
        QTest::qWait(kTimerPollMs);
    }
    return QStringLiteral("deliver every job (%1)").arg(delivered);
}

Step aiBehaviour(Stage& s) {
    const ScriptedAI::Behaviour behaviours[] = {
        ScriptedAI::Behaviour::answers,  ScriptedAI::Behaviour::answersNothing,
        ScriptedAI::Behaviour::fails,    ScriptedAI::Behaviour::timesOut,
        ScriptedAI::Behaviour::goesAway, ScriptedAI::Behaviour::unavailable};
    // The 6 is the length of the list above and has to change with it: too small leaves behaviours
    // undrawn, too large reads past the end.
    s.world.ai().behaviour = behaviours[pick(s.rng, 6)];
    return "the model now " + name(s.world.ai().behaviour);
}

Step summaryStrip(Stage& s) {
    views::SummaryStrip* strip = s.content().documentWindow()->summaryStrip();
    if (!strip->isVisible())
        return std::nullopt;
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* b : reachable<QAbstractButton>(strip))
        buttons << b;
    QAbstractButton* button = any(s.rng, buttons);
    if (!button)
        return std::nullopt;
    click(button);
    return "summary strip: " + (button->text().isEmpty() ? button->objectName() : button->text());
}

Step anyMenuItem(Stage& s) {
    QList<QAction*> actions;
    for (QMenu* menu : {s.world.menus().fileMenu(), s.world.menus().editMenu(),
                        s.world.menus().changesMenu(), s.world.menus().viewMenu()})
        actions << s.menuActions(menu);
    QAction* action = any(s.rng, actions);
    if (!action)
        return std::nullopt;
    // Which panel the item opens, if it opens one, is not known here, so an answer for each sort
    // is queued. runJourney clears those not used.
    const QString file = s.anyFile();
    s.world.dialogs().opens.push_back(QUrl::fromLocalFile(file));
    s.world.dialogs().saves.push_back(s.saveTarget());
    // An item of Open Recent opens its files as the file manager would;
    // one that opens files without a panel (the samples) or drops reads (a
    // new comparison) leaves no record of what is to be shown.
    QList<QUrl> recent;
    // The paths are taken from the item's tool tip, one to a line; lines that do not start with a
    // slash are no paths and are passed over.
    if (auto* menu = qobject_cast<QMenu*>(action->parent());
        menu && menu->title() == QStringLiteral("Open Recent"))
        for (const QString& path : action->toolTip().split('\n'))
            if (path.startsWith('/'))
                recent << QUrl::fromLocalFile(path);
    action->trigger();
    // Three outcomes: files of Open Recent are noted here, files chosen in a panel are noted by
    // runJourney, and in all other cases the record is dropped. That happens for items that touch
    // no file too, which makes the checks ask for less but keeps them from expecting files that
    // are gone.
    if (!recent.isEmpty())
        s.world.noteOpened(recent);
    else if (s.world.dialogs().chosen.isEmpty())
        s.world.forgetOpened();
    return "menu " + action->text().remove('&') + " (a panel would answer " + fileName(file) + ")";
}

Step clickAnyButton(Stage& s) {
    QList<QAbstractButton*> buttons;
    // The settings window may be null here, which reachable() answers with an empty list.
    for (QWidget* root :
         {static_cast<QWidget*>(&s.window()), static_cast<QWidget*>(s.world.settings())})
        for (QAbstractButton* b : reachable<QAbstractButton>(root)) {
            // A button that pops up a menu would wait for a choice.
            auto* tool = qobject_cast<QToolButton*>(b);
            if (tool && (tool->menu() || (tool->defaultAction() && tool->defaultAction()->menu())))
                continue;
            buttons << b;
        }
    QAbstractButton* button = any(s.rng, buttons);
    if (!button)
        return std::nullopt;
    const QString file = s.anyFile();
    s.world.dialogs().opens.push_back(QUrl::fromLocalFile(file));
    const QString what =
        QStringLiteral("%1 \"%2\"")
            .arg(button->metaObject()->className(),
                 button->text().isEmpty() ? button->accessibleName() : button->text());
    click(button);
    // As for a menu item: a button that opens or drops files without a
    // panel leaves no record of what is to be shown.
    if (s.world.dialogs().chosen.isEmpty())
        s.world.forgetOpened();
    return "click " + what;
}

Step typeAnywhere(Stage& s) {
    QList<QLineEdit*> fields = reachable<QLineEdit>(&s.window());
    if (s.world.settings())
        fields << reachable<QLineEdit>(s.world.settings());
    QLineEdit* field = any(s.rng, fields);
    if (!field)
        return std::nullopt;
    field->setFocus();
    const QString text = chance(s.rng, 0.5)
                             ? kTolerances[pick(s.rng, kTolerances.size())]
                             : QString(kSearchLetters[pick(s.rng, kSearchLetters.size())]);
    // Unlike the tolerance step this one clears nothing first, so the text can join what the field
    // already holds.
    type(field, text);
    if (chance(s.rng, 0.5))
        QTest::keyClick(field, Qt::Key_Return);
    return QStringLiteral("type \"%1\" into %2").arg(text, field->objectName());
}

QString dismissAlert(World& world) {
    // To be called only while the alert is shown, as runJourney does when the step began with one
    // open.
    QMessageBox* alert = world.window().content()->errorAlert();
    click(alert->button(QMessageBox::Ok));
    return "OK on the alert";
}

// A weight counts relative to the sum of all weights. run() returns none when the step could not
// be taken, and runJourney then draws again.
struct StepKind {
    const char* name;
    int weight;
    // A step a person takes in the window, which an open alert blocks.
    bool byUser;
    Step (*run)(Stage&);
};

// The weights add up to 134. The two kinds of delivery have 22 of these, about one step in six, so
// several jobs usually wait at once and overtake each other. A row added, moved or weighted anew
// changes which kinds a seed draws, so step numbers noted earlier then stand for other steps.
const StepKind kSteps[] = {
    {"choose", 6, true, chooseFile},
    {"drop", 6, true, dropFiles},
    {"samples", 3, true, samples},
    {"swap", 3, true, swap},
    {"clear", 2, true, clear},
    {"mode", 4, true, switchMode},
    {"view", 3, true, switchView},
    {"option", 8, true, toggleOption},
    {"open, then option", 4, true, openThenToggle},
    {"tolerance", 3, true, typeTolerance},
    {"key column", 2, true, keyColumn},
    {"settings", 4, true, settings},
    {"filter", 5, true, filter},
    {"search", 5, true, search},
    {"select", 5, true, selectRow},
    {"step", 5, true, stepChange},
    {"scroll", 3, true, scroll},
    {"cell", 3, true, clickCell},
    {"grid key", 4, true, gridKey},
    {"sheet", 2, true, sheetTab},
    {"resize", 2, true, resize},
    {"export", 4, true, exportFile},
    {"print", 2, true, print},
    {"cancel", 2, true, cancel},
    {"summary", 3, true, summaryStrip},
    {"menu", 5, true, anyMenuItem},
    {"button", 3, true, clickAnyButton},
    {"type", 2, true, typeAnywhere},
    {"file on disk", 4, false, changeFileOnDisk},
    {"second launch", 3, true, secondLaunch},
    {"deliver one", 14, false, deliverOne},
    {"deliver all", 8, false, deliverAll},
    {"model", 2, false, aiBehaviour},
};

// The kind of step i of the journey, and the generator of its choices.
Rng stepRng(quint64 seed, int step) {
    // SplitMix64's mixing of the pair, so neighbouring seeds and steps
    // give unrelated streams.
    quint64 z = seed * 0x9E3779B97F4A7C15ull + quint64(step) + 1;
    // Unsigned arithmetic wraps around at 64 bits, which the mixing relies on. The shifts bring
    // the high bits down so that they take part in the next product. As the result depends on the
    // seed and the step alone, leaving out other steps does not change this one's stream.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return Rng(z ^ (z >> 31));
}

const StepKind& kindOf(Rng& rng) {
    // Walks the table and takes each weight off the roll until it drops below zero. With 6 for
    // "choose" and 6 for "drop", a roll of 5 becomes -1 at "choose", and a roll of 7 becomes 1 and
    // then -5 at "drop". The roll is below the total, so the loop finds a row before it ends.
    int total = 0;
    for (const StepKind& k : kSteps)
        total += k.weight;
    int roll = pick(rng, total);
    for (const StepKind& k : kSteps)
        if ((roll -= k.weight) < 0)
            return k;
    return kSteps[0];
}

} // namespace

// The numbers 0 to count - 1, which is a whole journey; a shorter list replays a part of it.
QList<int> allSteps(int count) {
    QList<int> steps;
    for (int i = 0; i < count; ++i)
        steps << i;
    return steps;
}

// Plays just the steps in `keep`, in that order, each with the generator of its number. `count` is
// the number of the closing delivery, one past the last step of a whole journey, and stays the
// same for a shortened list so that the closing order is drawn from the same stream. At the first
// broken invariant it returns with the sentences in `broken` and the step in `brokenAt`.
JourneyResult runJourney(const Fixtures& fixtures, quint64 seed, int count, const QList<int>& keep,
                         const std::function<void(const QString&)>& onStep) {
    JourneyResult result;
    // Declared before the World so that it is destroyed after it: the folder stays on disk while
    // the World shuts down.
    QTemporaryDir scratch;
    World world(fixtures, scratch.path());
    const auto check = [&](int step, bool idle) {
        result.broken = brokenInvariants(world, idle);
        if (!result.broken.isEmpty())
            result.brokenAt = step;
        return result.broken.isEmpty();
    };
    for (int step : keep) {
        Rng rng = stepRng(seed, step);
        Stage stage{world, rng};
        QMessageBox* alert = world.window().content()->errorAlert();
        const bool blocked = alert && alert->isVisible();
        world.beginStep();
        // Emptied for each step, so that afterwards it holds only what this step's panels
        // answered.
        world.dialogs().chosen.clear();
        // A step the window's state does not allow gives way to another.
        const StepKind* kind = nullptr;
        Step did;
        // Each attempt draws a new kind from the same generator, up to eight times. If none can be
        // taken, the step is recorded as "nothing to do" and the checks run as usual.
        for (int attempt = 0; attempt < kStepAttempts && !did; ++attempt) {
            kind = &kindOf(rng);
            // The OK of an alert is no new request: an error may not come
            // back after it by itself.
            if (kind->byUser && !blocked)
                world.userActs();
            // With an alert open, a user's step turns into a click on OK, which always counts as
            // taken. Deliveries, file changes and the model's behaviour go on behind the alert.
            did = blocked && kind->byUser ? dismissAlert(world) : kind->run(stage);
            if (did)
                did = QStringLiteral("%1: %2").arg(kind->name, *did);
        }
        // Answers no panel asked for must not wait for a panel of a later step, whose own answer
        // would then come too late.
        world.dialogs().opens.clear();
        world.dialogs().saves.clear();
        world.settle();
        // What an open panel answered is what the step opened.
        if (!world.dialogs().chosen.isEmpty())
            world.noteChosen(world.dialogs().chosen);
        result.steps << QStringLiteral("%1. %2").arg(step).arg(did.value_or("nothing to do"));
        if (onStep)
            onStep(result.steps.last());
        // A journey at rest also holds what only holds once the work is done.
        const bool idle = kind->run == deliverAll && world.runner().pending() == 0;
        // An empty runner alone does not show rest, because a timer may be about to start a job.
        // Only deliverAll waits for that, so the stricter checks run after it and only if it left
        // no job behind.
        if (!check(step, idle))
            return result;
    }
    // At rest: every job delivered, in a random order.
    Rng rng = stepRng(seed, count);
    Stage stage{world, rng};
    // The result can be read without a test, as deliverAll returns a text on each path.
    result.steps << QStringLiteral("%1. %2").arg(count).arg(*deliverAll(stage));
    if (onStep)
        onStep(result.steps.last());
    // If the delivery gave up at its limit, jobs are still waiting and only the checks that hold
    // at any time apply, among them the broken moment it recorded.
    check(count, world.runner().pending() == 0);
    return result;
}

// The inverse of parseSteps: the steps 3, 7 and 12 give "3,7,12".
QString stepList(const QList<int>& steps) {
    QStringList parts;
    for (int step : steps)
        parts << QString::number(step);
    return parts.join(',');
}

// Empty parts are skipped, so "3,,7" gives 3 and 7, and an empty text gives an empty list, with
// which runJourney goes straight to the closing delivery. One part that is no number, is negative
// or does not fit an int makes the whole text invalid. Order and duplicates are kept as written.
std::optional<QList<int>> parseSteps(const QString& text) {
    QList<int> steps;
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int step = part.toInt(&ok);
        if (!ok || step < 0)
            return std::nullopt;
        steps << step;
    }
    return steps;
}

} // namespace vellumet::journeys
