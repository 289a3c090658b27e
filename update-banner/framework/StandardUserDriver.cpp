/*
 * Turns each call of the update framework into one top-level dialog. A show method wraps the
 * callback it got so that it runs at most once, describes the dialog as a Window value and hands
 * it to show(), which first takes down the dialog before it, builds the widgets and keeps the
 * result in window_. The progress calls then work on the bar and label of the dialog now up, and
 * do nothing when these are gone. Taking a dialog down cuts its signals first, so only a user's
 * press or closing reaches a callback.
 */
#include "update-banner/framework/StandardUserDriver.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace vellumet::upd {

namespace {

// Answers once, whichever of its buttons or the window's closing comes first.
template <typename F> std::function<void()> once(F f) {
    // The flag is shared because std::function copies its target: the button and the window's
    // closing each hold their own copy of the closure, and a plain bool would let each of them
    // answer.
    auto used = std::make_shared<bool>(false);
    return [used, f = std::move(f)]() mutable {
        if (*used)
            return;
        *used = true;
        // Runs after the flag is set, so a callback that leads back here, for instance by closing
        // the window, finds the answer already given.
        f();
    };
}

// Reply choices as button presses; every press goes through one `once`.
struct Answer {
    std::function<void(UpdateChoice)> choose;
    std::function<void()> operator()(UpdateChoice c) const {
        return [choose = choose, c] { choose(c); };
    }
};

// Makes one Answer whose closures all share a single flag, so after "Skip" is pressed the
// dismissal sent by the closing window is dropped. An empty reply is accepted and never called.
Answer answering(Reply reply) {
    auto used = std::make_shared<bool>(false);
    return {[used, reply = std::move(reply)](UpdateChoice c) {
        if (*used || !reply)
            return;
        *used = true;
        reply(c);
    }};
}

// The notes window's least size: room for a few paragraphs of notes.
constexpr int notesWidth = 480;
constexpr int notesHeight = 200;
// Every other window's width.
constexpr int plainWidth = 380;

} // namespace

StandardUserDriver::StandardUserDriver(Options options) : options_(std::move(options)) {
    // Fills in a reader only when the caller gave none. It treats notes without a format as HTML,
    // matches "html" in any letter case and passes any other format through trimmed. Missing notes
    // become an empty string, for which show() builds no notes view.
    if (!options_.notesText)
        options_.notesText = [](const std::optional<QString>& description,
                                const std::optional<QString>& format) {
            if (!description)
                return QString();
            if (format && format->compare(QLatin1String("html"), Qt::CaseInsensitive) != 0)
                return description->trimmed();
            return QTextDocumentFragment::fromHtml(*description).toPlainText().trimmed();
        };
}

StandardUserDriver::~StandardUserDriver() {
    // The dialog has no parent widget that would delete it, and its callbacks must not outlive the
    // driver that button presses refer to.
    closeWindow();
}

QPushButton* StandardUserDriver::button(const QString& text) const {
    if (!window_)
        return nullptr;
    for (QPushButton* b : window_->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void StandardUserDriver::closeWindow() {
    if (QDialog* w = window_) {
        // Cleared before the dialog is touched, so whatever runs while it hides already sees no
        // window.
        window_ = nullptr;
        // Cuts the link from finished to onClose; without this, replacing a window could count as
        // the user dismissing it.
        w->disconnect();
        w->hide();
        // Deferred because this often runs inside a click handler of a button that belongs to this
        // very dialog.
        w->deleteLater();
    }
}

void StandardUserDriver::show(Window spec) {
    closeWindow();
    auto* dialog = new QDialog(nullptr, Qt::Window);
    dialog->setProperty(updateFrameworkWindowProperty, true);
    // A dialog closed by the user deletes itself, and the QPointers to it, its bar and its label
    // turn null on their own.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(spec.title);
    auto* layout = new QVBoxLayout(dialog);
    auto* headline = new QLabel(spec.headline, dialog);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    headline->setWordWrap(true);
    layout->addWidget(headline);
    if (!spec.message.isEmpty()) {
        auto* message = new QLabel(spec.message, dialog);
        message->setWordWrap(true);
        // Versions and error sentences are shown as written; a "<" in them must not start markup.
        message->setTextFormat(Qt::PlainText);
        layout->addWidget(message);
    }
    if (spec.notes && !spec.notes->isEmpty()) {
        auto* notes = new QTextBrowser(dialog);
        notes->setPlainText(*spec.notes);
        notes->setOpenLinks(false);
        notes->setMinimumSize(notesWidth, notesHeight);
        layout->addWidget(notes, 1);
    } else {
        dialog->setMinimumWidth(plainWidth);
    }
    if (spec.progress) {
        progressBar_ = new QProgressBar(dialog);
        // An empty range makes the bar show activity without an amount, until a length or a
        // fraction is known.
        progressBar_->setRange(0, 0);
        progressLabel_ = new QLabel(dialog);
        layout->addWidget(progressBar_);
        layout->addWidget(progressLabel_);
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const Button& b : spec.buttons) {
        auto* button = new QPushButton(b.text, dialog);
        button->setDefault(b.isDefault);
        // Push buttons in a dialog are auto-default unless told otherwise and would take over the
        // Enter key on gaining focus; this keeps Enter with the intended button.
        button->setAutoDefault(b.isDefault);
        QObject::connect(button, &QPushButton::clicked, dialog, [press = b.press] { press(); });
        row->addWidget(button);
    }
    layout->addLayout(row);
    // The finished signal covers the Escape key as well as the title bar's close button. Without
    // onClose, closing simply goes unanswered.
    if (spec.onClose)
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [onClose = spec.onClose] { onClose(); });
    window_ = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void StandardUserDriver::showUpdateFound(const UpdateItem& item, const UpdateState& state,
                                         Reply reply) {
    // Every button and the closing below draw on this one Answer, so the offer gets a single
    // reply.
    const Answer answer = answering(std::move(reply));
    Window w{.title = QStringLiteral("Software Update"),
             .headline = QStringLiteral("A new version of %1 is available!").arg(options_.appName),
             .message = QStringLiteral("%1 %2 is now available—you have %3.")
                            .arg(options_.appName, item.displayVersion, options_.runningVersion),
             .notes = options_.notesText(item.itemDescription, item.itemDescriptionFormat),
             .onClose = answer(UpdateChoice::dismiss)};
    // A critical update, or one already being installed, can be put off but not skipped.
    if (!item.critical && state.stage != UpdateStage::installing)
        w.buttons << Button{QStringLiteral("Skip This Version"), answer(UpdateChoice::skip)};
    w.buttons << Button{QStringLiteral("Remind Me Later"), answer(UpdateChoice::dismiss)};
    w.buttons << Button{.text = item.informationOnly ? QStringLiteral("Learn More…")
                                                     : QStringLiteral("Install Update"),
                        .press = answer(UpdateChoice::install),
                        .isDefault = true};
    // Each press answers, then the window goes with the session.
    for (Button& b : w.buttons)
        b.press = [press = b.press, this] {
            // The reply may make the framework show its next window before press() returns, as
            // accepting an offer can start the download dialog. Comparing with the window that was
            // up at the click closes only that one and leaves a new one alone.
            QPointer<QDialog> shown = window_;
            press();
            if (shown && shown == window_)
                closeWindow();
        };
    show(std::move(w));
}

void StandardUserDriver::showUpdateInFocus() {
    if (window_) {
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
}

void StandardUserDriver::dismissUpdateInstallation() {
    closeWindow();
}

void StandardUserDriver::showUserInitiatedUpdateCheck(Cancellation cancel) {
    // Pressing Cancel only calls back; the dialog stays until the framework dismisses or replaces
    // it.
    auto c = once([cancel = std::move(cancel)] {
        if (cancel)
            cancel();
    });
    show({.title = QStringLiteral("Software Update"),
          .headline = QStringLiteral("Checking for updates…"),
          .progress = true,
          .buttons = {{QStringLiteral("Cancel"), c}},
          .onClose = c});
}

void StandardUserDriver::showUpdateNotFound(const UpdateError& error, Acknowledgement acknowledge) {
    auto ack = once([acknowledge = std::move(acknowledge)] {
        if (acknowledge)
            acknowledge();
    });
    show({.title = QStringLiteral("Software Update"),
          .headline = QStringLiteral("You’re up to date!"),
          .message = error.message,
          .buttons = {{.text = QStringLiteral("OK"), .press = ack, .isDefault = true}},
          .onClose = ack});
}

void StandardUserDriver::showUpdaterError(const UpdateError& error, Acknowledgement acknowledge) {
    // Shared by the button and the closing, so OK followed by the window going away acknowledges
    // once.
    auto ack = once([acknowledge = std::move(acknowledge)] {
        if (acknowledge)
            acknowledge();
    });
    show({.title = QStringLiteral("Software Update"),
          .headline = error.informationHeading.value_or(QStringLiteral("Update Error!")),
          .message = error.message,
          .buttons = {{.text = QStringLiteral("OK"), .press = ack, .isDefault = true}},
          .onClose = ack});
}

void StandardUserDriver::showDownloadInitiated(Cancellation cancel) {
    // Reset for each download, or a second one would start from the first one's count.
    expected_ = 0;
    received_ = 0;
    auto c = once([cancel = std::move(cancel)] {
        if (cancel)
            cancel();
    });
    show({.title = QStringLiteral("Software Update"),
          .headline = QStringLiteral("Downloading update…"),
          .progress = true,
          .buttons = {{QStringLiteral("Cancel"), c}},
          .onClose = c});
}

void StandardUserDriver::showDownloadDidReceiveExpectedContentLength(quint64 length) {
    expected_ = length;
    updateProgress();
}

void StandardUserDriver::showDownloadDidReceiveData(quint64 length) {
    // The length is that of the latest piece, not a running total, so it is added up here.
    received_ += length;
    updateProgress();
}

void StandardUserDriver::updateProgress() {
    if (!progressBar_ || !progressLabel_)
        return;
    // The bar counts per mille: byte counts do not fit its int range.
    progressBar_->setRange(0, expected_ ? 1000 : 0);
    // With 153600 of 307200 bytes the value is 500. The cap holds the bar at its end if more
    // arrives than was announced, and an unknown length of 0 never reaches the division.
    if (expected_)
        progressBar_->setValue(int(std::min<quint64>(1000, received_ * 1000 / expected_)));
    const QLocale locale;
    progressLabel_->setText(expected_ ? QStringLiteral("%1 of %2")
                                            .arg(locale.formattedDataSize(qint64(received_)),
                                                 locale.formattedDataSize(qint64(expected_)))
                                      : locale.formattedDataSize(qint64(received_)));
}

void StandardUserDriver::showDownloadDidStartExtractingUpdate() {
    // No button and no onClose: this step offers nothing to cancel, and closing its window tells
    // the framework nothing.
    show({.title = QStringLiteral("Software Update"),
          .headline = QStringLiteral("Checking the update…"),
          .progress = true});
}

void StandardUserDriver::showExtractionReceivedProgress(double progress) {
    if (!progressBar_)
        return;
    // Switches the bar from showing mere activity to an amount; 0.25 becomes 250, and values
    // outside 0 to 1 are pulled to the nearer end.
    progressBar_->setRange(0, 1000);
    progressBar_->setValue(int(std::clamp(progress, 0.0, 1.0) * 1000));
}

void StandardUserDriver::showReadyToInstallAndRelaunch(Reply reply) {
    // Unlike the offer's buttons, these do not close the window themselves; the framework's next
    // call does.
    const Answer answer = answering(std::move(reply));
    show({.title = QStringLiteral("Software Update"),
          .headline = QStringLiteral("Ready to Install"),
          .message = QStringLiteral("The update is downloaded and checked. %1 quits while the "
                                    "system’s installer installs it.")
                         .arg(options_.appName),
          .buttons = {{QStringLiteral("Install Later"), answer(UpdateChoice::dismiss)},
                      {.text = QStringLiteral("Install and Quit"),
                       .press = answer(UpdateChoice::install),
                       .isDefault = true}},
          .onClose = answer(UpdateChoice::dismiss)});
}

} // namespace vellumet::upd
