/*
 * Shows the settings as two scrolling tabs whose controls write to the models at once, with no
 * apply step. SettingsView builds most checkboxes from tables that pair a title with an option
 * flag; a toggled box sends the changed options to the model, and the models' change signals run
 * the show functions, which refresh the controls without writing back. SettingsWindow holds the
 * view at a fixed size and measures the forms again when their layout changes. openSettingsWindow
 * keeps at most one such window and builds a new one after a close.
 */
#include "views/settings/SettingsWindow.h"

#include "base/Brand.h"
#include "models/SheetModel.h"
#include "models/SummaryReason.h"
#include "models/UserDefaults.h"
#include "numbers/NumbersExport.h"
#include "update-banner/banner/UpdateBannerWindowHost.h"
#include "views/common/Symbols.h"
#include "views/common/TextStyles.h"
#include "views/common/ToleranceField.h"
#include "views/common/WindowColors.h"
#include "window-utilities/commands/Brisvane.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace vellumet::views {

using models::AppModel;
using models::SheetModel;
using models::SummaryModel;

namespace {

// The window's width; its height is the taller tab's, within the screen.
constexpr int kWindowWidth = 560;
// Room left on a short screen for the window's title bar.
constexpr int kFrameAllowance = 40;
// Below this the tabs would show hardly a line of their settings.
constexpr int kMinimumHeight = 240;
constexpr int kFormMargin = 16;
constexpr int kSectionSpacing = 14;

// These two strings are what gets stored under kSettingsTabKey. Changing the privacy one makes a
// saved choice of that tab fall back to Compare.
const QString kCompareTab = QStringLiteral("compare");
const QString kPrivacyTab = QStringLiteral("privacy");

// The flag is a pointer to member, so one handler and one refresh loop serve all rows: a new
// checkbox needs a new row and no further code.
struct DocumentSetting {
    QString title;
    bool CompareOptions::*flag = nullptr;
};

// Row order is shared state: buildCompareForm appends one box per row, this table first and
// compareSettings after it, and showDocumentOptions walks the tables in the same order to match
// boxes with flags.
const QList<DocumentSetting>& ignoreSettings() {
    static const QList<DocumentSetting> settings{
        {.title = QStringLiteral("Upper and lower case"), .flag = &CompareOptions::ignoreCase},
        {.title = QStringLiteral("Spacing (extra spaces, tabs, line breaks)"),
         .flag = &CompareOptions::ignoreWhitespace},
        {.title = QStringLiteral("Punctuation"), .flag = &CompareOptions::ignorePunctuation},
        {.title = QStringLiteral("Headers and footers"),
         .flag = &CompareOptions::ignoreHeadersFooters},
    };
    return settings;
}

const QList<DocumentSetting>& compareSettings() {
    static const QList<DocumentSetting> settings{
        {.title = QStringLiteral("Find moved paragraphs"), .flag = &CompareOptions::detectMoves},
        {.title = QStringLiteral("Read scanned PDF pages with OCR"),
         .flag = &CompareOptions::useOCR},
    };
    return settings;
}

// Separate from DocumentSetting because a pointer to member is tied to its class, and these flags
// belong to SheetCompareOptions.
struct SheetSetting {
    QString title;
    bool SheetCompareOptions::*flag = nullptr;
};

// Row i belongs to sheetBoxes_[i]; showSheetOptions relies on that.
const QList<SheetSetting>& sheetSettings() {
    static const QList<SheetSetting> settings{
        {.title = QStringLiteral("Compare formulas (a formula-only change is listed on its own)"),
         .flag = &SheetCompareOptions::compareFormulas},
        {.title = QStringLiteral("Compare formats (number format, bold, colors, fill)"),
         .flag = &SheetCompareOptions::compareFormats},
        {.title = QStringLiteral("Find moved rows"), .flag = &SheetCompareOptions::detectMoves},
        {.title = QStringLiteral("Ignore upper and lower case"),
         .flag = &SheetCompareOptions::ignoreCase},
        {.title = QStringLiteral("Ignore extra spaces in text"),
         .flag = &SheetCompareOptions::ignoreSpacing},
    };
    return settings;
}

// Plain text keeps characters such as "<" in a reason or refusal from being read as markup.
// Without a color the label keeps the palette's own text color.
QLabel* paragraph(const QString& text, TextStyle style, std::optional<WindowColor> color,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(textFont(style));
    if (color)
        setTextColor(label, *color);
    return label;
}

// Callers add widgets through box->layout() and cast it to QVBoxLayout to add rows, so the layout
// made here has to stay a QVBoxLayout.
QGroupBox* section(const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    new QVBoxLayout(box);
    return box;
}

// A form that scrolls when taller than the window.
QScrollArea* scrollingForm(QWidget* content, QWidget* parent) {
    // The area takes ownership of `content`. Because the content is resized with the viewport,
    // long texts wrap to the width, which is why the horizontal scroll bar can be off.
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    return area;
}

// Only a hint: the field's text stays empty while this shows, so it does not reach the model as an
// address.
const QString kServerPlaceholder = QStringLiteral("http://127.0.0.1:8080");

} // namespace

// The order matters: the forms must exist before the stored tab is selected, and their controls
// before the show functions fill them. `model` is kept as a plain pointer and has to outlive the
// view; `defaults` may be null, and then the chosen tab is not remembered.
SettingsView::SettingsView(AppModel* model, std::shared_ptr<models::UserDefaults> defaults,
                           QWidget* parent)
    : QTabWidget(parent), model_(model), defaults_(std::move(defaults)) {
    setDocumentMode(true);
    compare_ = buildCompareForm();
    addTab(compare_, QStringLiteral("Compare"));
    privacy_ = buildPrivacyForm();
    addTab(privacy_, QStringLiteral("Privacy"));
    // The ink is resolved inside the callback, so each run uses the palette of that moment.
    // Looking the tabs up with indexOf keeps the icons right if the tabs are reordered.
    followPalette(this, [this] {
        const QColor ink = resolved(WindowColor::text, palette());
        setTabIcon(indexOf(compare_), Symbols::icon(QStringLiteral("doc.on.doc"), ink));
        setTabIcon(indexOf(privacy_), Symbols::icon(QStringLiteral("hand.raised"), ink));
    });

    // No defaults, no stored value or an unknown one all compare unequal to kPrivacyTab, so
    // Compare is shown.
    const std::optional<QString> stored =
        defaults_ ? defaults_->string(kSettingsTabKey) : std::nullopt;
    setCurrentWidget(stored == kPrivacyTab ? privacy_ : compare_);
    // Connected after the stored tab is selected, so restoring it is not saved again as a choice.
    connect(this, &QTabWidget::currentChanged, this, &SettingsView::tabChosen);
    // Lets eventFilter see when the Compare page is shown, the moment at which the model's
    // availability is read again.
    compare_->installEventFilter(this);

    SheetModel* sheets = model_->sheets();
    connect(model_, &AppModel::optionsChanged, this, &SettingsView::showDocumentOptions);
    connect(sheets, &SheetModel::optionsChanged, this, &SettingsView::showSheetOptions);
    SummaryModel* summary = model_->summaryModel();
    connect(summary, &SummaryModel::summaryAIChanged, this, &SettingsView::showSummary);
    connect(summary, &SummaryModel::aiStatusChanged, this, &SettingsView::showSummary);
    connect(summary, &SummaryModel::modelServerChanged, this, &SettingsView::showModelServer);
    // The signals tell of later changes only, so the controls get their first values here.
    showDocumentOptions();
    showSheetOptions();
    showModelServer();
    showSummary();
}

// The boxes are connected while still unchecked. The constructor's show calls tick them later with
// their signals blocked, so filling the form writes nothing to the models. `content` has no parent
// until scrollingForm hands it to the scroll area.
QScrollArea* SettingsView::buildCompareForm() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kFormMargin, kFormMargin, kFormMargin, kFormMargin);
    column->setSpacing(kSectionSpacing);

    const auto addDocumentBoxes = [this](QGroupBox* box, const QList<DocumentSetting>& settings) {
        for (const DocumentSetting& setting : settings) {
            auto* check = new QCheckBox(setting.title, box);
            // The options are read when the box is toggled, not when it is built. Ticking
            // "Punctuation" copies the model's current record, sets ignorePunctuation in the copy
            // and hands the whole record back, so the other flags keep the values the model has by
            // then.
            connect(check, &QCheckBox::toggled, this, [this, flag = setting.flag](bool on) {
                CompareOptions options = model_->options();
                options.*flag = on;
                model_->setOptions(options);
            });
            box->layout()->addWidget(check);
            documentBoxes_ << check;
        }
    };
    QGroupBox* ignore = section(QStringLiteral("Ignore"), content);
    addDocumentBoxes(ignore, ignoreSettings());
    column->addWidget(ignore);

    QGroupBox* compare = section(QStringLiteral("Compare"), content);
    addDocumentBoxes(compare, compareSettings());
    compare->layout()->addWidget(
        paragraph(QStringLiteral("Curly and straight quotes always count as the same. Changed "
                                 "numbers, dates, amounts and percentages are always picked out."),
                  TextStyle::callout, WindowColor::secondary, compare));
    column->addWidget(compare);

    QGroupBox* summary = section(QStringLiteral("In short (on-device model)"), content);
    // Kept so that showSummary can hide the whole group, and not just the checkbox.
    summarySection_ = summary;
    summaryToggle_ =
        new QCheckBox(QStringLiteral("Offer a short list of the main changes"), summary);
    // Wired straight to the model's setter; showSummary therefore has to block this signal when it
    // sets the tick itself.
    connect(summaryToggle_, &QCheckBox::toggled, model_->summaryModel(),
            &SummaryModel::setSummaryAI);
    summary->layout()->addWidget(summaryToggle_);
    summary->layout()->addWidget(paragraph(
        QStringLiteral("Sum Up the Changes lists the most important changed values and wording, "
                       "each linked to its place in the list. The values and wording come "
                       "straight from the documents; the on-device model only names each value, "
                       "using the document’s own words. Runs on your computer: only the changed "
                       "words with a few words around them go to the on-device model, and "
                       "nothing leaves this computer."),
        TextStyle::callout, WindowColor::secondary, summary));
    auto* serverRow = new QFormLayout;
    serverField_ = new QLineEdit(summary);
    serverField_->setPlaceholderText(kServerPlaceholder);
    serverField_->setAccessibleName(QStringLiteral("Model server"));
    serverField_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    // textEdited is sent for the user's edits but not for setText, so showModelServer can fill the
    // field without serverTyped running.
    connect(serverField_, &QLineEdit::textEdited, this, &SettingsView::serverTyped);
    serverRow->addRow(QStringLiteral("Model server"), serverField_);
    static_cast<QVBoxLayout*>(summary->layout())->addLayout(serverRow);
    // The text is fixed; showModelServer decides whether the note is visible.
    serverNote_ = paragraph(QStringLiteral("Set by %1, which wins over this field while it is set.")
                                .arg(QLatin1StringView(ModelServer::environmentVariable)),
                            TextStyle::callout, WindowColor::secondary, summary);
    summary->layout()->addWidget(serverNote_);
    // Holds the reason an address is refused, written by both serverTyped and showModelServer. The
    // label after it is separate: it gives the summary model's own reason, so the two can show at
    // once.
    serverRefusal_ = paragraph({}, TextStyle::callout, WindowColor::valueChange, summary);
    summary->layout()->addWidget(serverRefusal_);
    summaryStatus_ = paragraph({}, TextStyle::callout, WindowColor::valueChange, summary);
    summary->layout()->addWidget(summaryStatus_);
    column->addWidget(summary);

    QGroupBox* sheets = section(QStringLiteral("Spreadsheets"), content);
    for (const SheetSetting& setting : sheetSettings()) {
        auto* check = new QCheckBox(setting.title, sheets);
        // Works like the document boxes, but on the sheet model's record.
        connect(check, &QCheckBox::toggled, this, [this, flag = setting.flag](bool on) {
            SheetCompareOptions options = model_->sheets()->options();
            options.*flag = on;
            model_->sheets()->setOptions(options);
        });
        sheets->layout()->addWidget(check);
        sheetBoxes_ << check;
    }
    auto* toleranceRow = new QFormLayout;
    // The field gets the sheet model directly: unlike the boxes above, it is not filled by
    // showSheetOptions.
    tolerance_ = new ToleranceField(model_->sheets(), sheets);
    toleranceRow->addRow(QStringLiteral("Ignore number differences up to"), tolerance_);
    static_cast<QVBoxLayout*>(sheets->layout())->addLayout(toleranceRow);
    column->addWidget(sheets);
    // Takes up the spare height when the form is shorter than the window, so the sections stay
    // together at the top.
    column->addStretch();
    return scrollingForm(content, this);
}

// Whether the Numbers paragraph appears is settled once, when the form is built; the summary
// paragraph stays in the form and is shown or hidden later.
QScrollArea* SettingsView::buildPrivacyForm() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kFormMargin, kFormMargin, kFormMargin, kFormMargin);
    column->setSpacing(kSectionSpacing);
    column->addWidget(paragraph(QStringLiteral("Your documents and spreadsheets never leave this "
                                               "computer. ") +
                                    Brand::name +
                                    QStringLiteral(" reads the two files you choose, compares "
                                                   "them in memory and writes only the reports "
                                                   "and redlines you save."),
                                TextStyle::body, std::nullopt, content));
    // Kept because showSummary hides it together with the summary section: without the feature on
    // offer, there is nothing to explain.
    privacySummary_ = paragraph(
        QStringLiteral("Sum Up the Changes uses the on-device model on this computer to name "
                       "changed values: the changed words of those passages, with a few words "
                       "around them, are read there, never sent anywhere, and the summary isn’t "
                       "saved."),
        TextStyle::body, WindowColor::secondary, content);
    column->addWidget(privacySummary_);
    // Where no Numbers app can export them, Numbers files are refused
    // unread: there is nothing to tell.
    if (NumbersExport::isInstalled())
        column->addWidget(paragraph(QStringLiteral("Numbers files: ") + Brand::name +
                                        QStringLiteral(" asks the Numbers app on this computer "
                                                       "to export an Excel copy into its own "
                                                       "temporary folder, reads it, and deletes "
                                                       "it. The system asks once whether to "
                                                       "allow this."),
                                    TextStyle::body, WindowColor::secondary, content));
    column->addStretch();
    return scrollingForm(content, this);
}

// The height at which neither tab has to scroll. Wrapped text is taller the narrower it gets, so a
// form that supports it is measured at the window's width and another by its size hint. Forms of
// 700 and 420 under a tab bar of 30, with frames of 0, give 730.
int SettingsView::wholeHeight() const {
    int tallest = 0;
    for (const QScrollArea* form : {compare_, privacy_}) {
        const QWidget* content = form->widget();
        tallest =
            std::max(tallest, content->hasHeightForWidth() ? content->heightForWidth(kWindowWidth)
                                                           : content->sizeHint().height());
    }
    // The tab bar above the forms, and the forms' frames.
    return tallest + tabBar()->sizeHint().height() + 2 * compare_->frameWidth();
}

// Finds a box by its exact label, searching the Compare form at any depth; null when none matches.
// Titles must therefore stay unique in that form, or just one of the boxes can be reached.
QCheckBox* SettingsView::toggle(const QString& title) const {
    for (QCheckBox* box : compare_->findChildren<QCheckBox*>())
        if (box->text() == title)
            return box;
    return nullptr;
}

// Stores a name and not the index, so a saved choice survives a reordering of the tabs. An index
// without a page, such as -1, counts as Compare.
void SettingsView::tabChosen(int index) {
    if (defaults_)
        defaults_->setString(kSettingsTabKey,
                             widget(index) == privacy_ ? kPrivacyTab : kCompareTab);
}

// The Compare page gets a Show event when its tab is chosen and when the window opens on it, so
// both read the availability again. The event is only observed: the base class's result is
// returned and the page still handles it.
bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
    // A show the window system sends (a window restored) is not a switch.
    if (watched == compare_ && event->type() == QEvent::Show && !event->spontaneous())
        refreshAvailability();
    return QTabWidget::eventFilter(watched, event);
}

// Sets no control itself; a changed status comes back through aiStatusChanged, which runs
// showSummary.
void SettingsView::refreshAvailability() {
    model_->summaryModel()->readAIStatus();
}

void SettingsView::showDocumentOptions() {
    const CompareOptions& options = model_->options();
    // Counts on across both tables: 0 to 3 are the ignore rows, 4 and 5 the compare rows.
    qsizetype i = 0;
    for (const auto* settings : {&ignoreSettings(), &compareSettings()})
        for (const DocumentSetting& setting : *settings) {
            // Without the blocker, a tick that changes here would run the toggled handler and send
            // the options back to the model in the middle of the refresh. It ends with each pass,
            // so later clicks are heard again.
            const QSignalBlocker blocker(documentBoxes_[i]);
            documentBoxes_[i++]->setChecked(options.*(setting.flag));
        }
}

// Runs when the sheet model's options change from elsewhere too, such as the menu bar, so the
// boxes follow.
void SettingsView::showSheetOptions() {
    const SheetCompareOptions& options = model_->sheets()->options();
    for (qsizetype i = 0; i < sheetBoxes_.size(); ++i) {
        const QSignalBlocker blocker(sheetBoxes_[i]);
        sheetBoxes_[i]->setChecked(options.*(sheetSettings()[i].flag));
    }
}

// Brings all that depends on the on-device model in line with its status: the tick, whether it can
// be changed, the reason and whether the feature is mentioned at all. Hiding the section changes
// the height the form needs, which SettingsWindow picks up through the layout request.
void SettingsView::showSummary() {
    const AIAvailability& status = model_->summaryModel()->aiStatus();
    {
        const QSignalBlocker blocker(summaryToggle_);
        summaryToggle_->setChecked(model_->summaryModel()->summaryAI());
    }
    // The tick is set above regardless of the status, so a disabled box still shows the user's
    // stored choice.
    summaryToggle_->setEnabled(status.isAvailable());
    const std::optional<QString> reason = model_->summaryModel()->aiReason();
    // Without a reason the label is hidden as well as emptied, so it leaves no gap in the form.
    summaryStatus_->setText(reason.value_or(QString()));
    summaryStatus_->setVisible(reason.has_value());
    const bool offered = models::summaryInSettings(status);
    summarySection_->setVisible(offered);
    privacySummary_->setVisible(offered);
}

// Runs on each edit. A refused text shows its reason and goes no further, so the model keeps the
// last address it was given while the user is still typing.
void SettingsView::serverTyped(const QString& text) {
    const ModelServer::Checked checked = ModelServer::check(text);
    serverRefusal_->setText(checked.refusal.value_or(QString()));
    serverRefusal_->setVisible(checked.refusal.has_value());
    if (!checked.refusal)
        model_->summaryModel()->setModelServer(text);
}

void SettingsView::showModelServer() {
    // The environment's address is shown, not edited: it wins while it is set.
    const std::optional<QString> fromEnvironment = SummaryModel::modelServerFromEnvironment();
    serverField_->setReadOnly(fromEnvironment.has_value());
    serverNote_->setVisible(fromEnvironment.has_value());
    // The environment's address comes first, then the model's own. If that is empty, the field is
    // empty too and the placeholder shows.
    const QString shown = fromEnvironment.value_or(model_->summaryModel()->modelServer());
    // Text being typed stays as typed while it means the address held.
    if (serverField_->text().trimmed() != shown)
        serverField_->setText(shown);
    // The shown address is checked here as well because it need not have come through serverTyped:
    // the environment's can be refused too, and its reason has to appear.
    const std::optional<QString> refusal = ModelServer::check(shown).refusal;
    serverRefusal_->setText(refusal.value_or(QString()));
    serverRefusal_->setVisible(refusal.has_value());
    // The reason names the server.
    showSummary();
}

// The view is a child of the window and is deleted with it. fitHeight comes last, since it
// measures forms that must already be built and filled.
SettingsWindow::SettingsWindow(AppModel* model, std::shared_ptr<models::UserDefaults> defaults)
    : QWidget(nullptr, Qt::Window), view_(new SettingsView(model, std::move(defaults), this)) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));
    // Closing destroys the window; the QPointer in openSettingsWindow then turns null, and the
    // next call builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Fixed at the tabs' size plus the update bar while it shows: the bar
    // never takes the tabs' room.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new UpdateBannerKit::UpdateBannerPlace(this));
    layout->addWidget(view_);
    // A parentless window gets its own "Close Window": the main window's
    // keys do not reach it.
    Trevanor::closeWindowAction(*this);
    // A section shown or hidden later (the summary's, once the model's
    // availability is known) changes the height the tabs need.
    for (const QScrollArea* form : {view_->compareForm(), view_->privacyForm()})
        form->widget()->installEventFilter(this);
    // A first guess at the screen, so the window has a sensible size even if fitTo is not called;
    // fitTo replaces it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        available_ = screen->availableGeometry();
    fitHeight();
}

// Installed on the content of both forms. Qt sends a LayoutRequest there when a child is shown,
// hidden or needs another size; the event is passed on, so the form still lays itself out.
bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return QWidget::eventFilter(watched, event);
}

void SettingsWindow::fitHeight() {
    // On a screen too short for the tabs they scroll, down to a few lines.
    const int room = std::max(kMinimumHeight, available_.height() - kFrameAllowance);
    // With 1040 available, `room` is 1000: tabs needing 730 get 730, and tabs needing 1300 get
    // 1000 and scroll. With 200 available, `room` is raised to 240, which also keeps the upper
    // bound from falling below the lower one, as std::clamp requires.
    const QSize size(kWindowWidth, std::clamp(view_->wholeHeight(), kMinimumHeight, room));
    // Resizing can cause further layout requests that lead back here; returning when nothing
    // changes ends that round. The minimum size is compared too, because a view that merely
    // happens to have this size is not yet fixed at it.
    if (view_->size() == size && view_->minimumSize() == size)
        return;
    view_->setFixedSize(size);
    // Applies the new size to the window at once, so the frame measured next is the grown one.
    adjustSize();
    // Grown while open: its bottom stays on the screen.
    const int overflow = frameGeometry().bottom() - available_.bottom();
    if (isVisible() && !available_.isEmpty() && overflow > 0)
        move(x(), std::max(available_.top(), y() - overflow));
}

// The height is fitted first, because centering needs the final size. The position is then held at
// least 20 below the top, leaving room for the title bar: in an area 1040 high, a window of 1000
// centers at 20, while one of 1040, with an update bar of 40, would start at 0 and is moved down
// to 20.
void SettingsWindow::fitTo(const QRect& available) {
    available_ = available;
    fitHeight();
    QRect placed(QPoint(), size());
    placed.moveCenter(available.center());
    move(std::max(placed.left(), available.left()),
         std::max(placed.top(), available.top() + kFrameAllowance / 2));
}

// While the window is open, a further call only brings it forward, and `model` is then not used:
// the window keeps the one it was built with.
SettingsWindow* openSettingsWindow(AppModel* model) {
    static QPointer<SettingsWindow> window;
    if (!window) {
        window = new SettingsWindow(model, model->seams().defaults);
        // Asked before the new window is shown, so this is the window the user was working in, and
        // the settings open on its screen. With no active window, the primary screen is used.
        const QWidget* active = QApplication::activeWindow();
        if (const QScreen* screen =
                active && active->screen() ? active->screen() : QGuiApplication::primaryScreen())
            window->fitTo(screen->availableGeometry());
    }
    window->show();
    // For a window that is already open, show changes nothing; raising and activating are what
    // bring it to the front.
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace vellumet::views
