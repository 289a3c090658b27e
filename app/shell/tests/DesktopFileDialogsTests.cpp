/*
 * Opens the desktop file panels for real and checks what a user would see in them. Each table row
 * holds a FileRequest, most of them built by the models; the test queues a zero-delay timer and
 * then calls openFile or saveFile, which blocks while its panel is up. The timer fires inside that
 * nested event loop, notes the panel's state in a local string and rejects the panel, so the call
 * comes back without a URL and the string can be compared. The timer must be queued before the
 * call, because nothing after it runs until the panel is gone.
 */
#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "shell/DesktopFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vellumet::shell;
namespace models = vellumet::models;

// The open panels of both windows and a save panel, as Qt's own panel
// shows them: the request's label on the default button and as the title,
// its message inside the panel; without a label the panel keeps its own
// button word and title.
TEST(DesktopFileDialogs, TheButtonSaysTheLabelAndThePanelShowsTheMessage) {
    const models::FileRequest save =
        models::AppModel::exportRequest(models::ExportKind::report, QStringLiteral("Lease.docx"));
    // The expected text joins title, default button and message with " | ". The save row's request
    // has no label, so it expects Qt's own "Save As" and "Save" in the first two places and the
    // request's message in the third.
    const struct {
        const char* row;
        models::FileRequest request;
        bool open;
        QString expected;
    } rows[] = {
        {"document", models::AppModel::documentRequest(models::Side::original), true,
         "Choose Original | Choose Original | Choose the original version (.docx, PDF or plain "
         "text). "
         "Vellumet only reads it, on this computer."},
        {"workbook", models::SheetModel::workbookRequest(models::Side::revised), true,
         "Choose Revised | Choose Revised | Choose the revised version (Excel .xlsx, CSV or "
         "TSV). Vellumet only reads it, on this computer."},
        {"save", save, false, "Save As | Save | " + save.message},
    };
    for (const auto& r : rows) {
        QString shown;
        QTimer::singleShot(0, [&] {
            // The panel is looked up as the active modal widget because the dialogs object gives
            // no access to it. Anything other than a QFileDialog leaves "no panel" in the string,
            // which fails the row by name.
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!panel) {
                shown = "no panel";
                return;
            }
            QStringList parts{panel->windowTitle()};
            // A button's text carries its keyboard mnemonic as an ampersand, so "&Save" has to
            // become "Save" before it is compared.
            for (const QPushButton* button : panel->findChildren<QPushButton*>())
                if (button->isVisible() && button->isDefault())
                    parts << button->text().remove('&');
            // A label that exists but is hidden counts as "no message", so the row passes when the
            // user can see the text and not merely when it was set.
            const QLabel* message = panel->findChild<QLabel*>("panelMessage");
            parts << (message && message->isVisible() ? message->text() : "no message");
            shown = parts.join(" | ");
            // Rejecting ends the panel's loop and lets the blocked openFile or saveFile return; it
            // is also why the row expects no chosen URL.
            panel->reject();
        });
        DesktopFileDialogs dialogs;
        const std::optional<QUrl> chosen =
            r.open ? dialogs.openFile(r.request) : dialogs.saveFile(r.request);
        EXPECT_FALSE(chosen) << r.row;
        EXPECT_EQ(shown, r.expected) << r.row;
    }
}

// The panels opened in the home folder whatever was compared: they start
// beside the files (a save panel proposes its name there), and in the home
// folder when the files' folder is gone or none is known.
TEST(DesktopFileDialogs, ThePanelsStartInTheRequestsFolderWhileItIsThere) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("Leases"));
    const QString leases = dir.filePath("Leases");
    models::FileRequest save =
        models::AppModel::exportRequest(models::ExportKind::html, QStringLiteral("Lease.docx"));
    // The trailing slash marks the URL as a folder. QDir::absolutePath() reports the same folder
    // without it, so the rows compare with the plain path.
    save.folder = QUrl::fromLocalFile(leases + "/");
    models::FileRequest open = models::AppModel::documentRequest(models::Side::revised);
    open.folder = save.folder;
    models::FileRequest gone = open;
    // "Moved away" is never created, so this request names a folder that does not exist, unlike
    // the last row, whose request has no folder set.
    gone.folder = QUrl::fromLocalFile(dir.filePath("Moved away") + "/");
    const struct {
        const char* row;
        models::FileRequest request;
        bool open;
        QString expected;
    } rows[] = {
        {"open", open, true, leases},
        {"save", save, false, leases + " | " + leases + "/Lease redline.html"},
        {"a folder gone", gone, true, QDir::homePath()},
        {"no folder", models::AppModel::documentRequest(models::Side::original), true,
         QDir::homePath()},
    };
    for (const auto& r : rows) {
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!panel) {
                shown = "no panel";
                return;
            }
            // An open row records the folder alone. A save row adds the proposed file, so
            // "Lease.docx" exported as HTML reads as the folder, " | " and the folder with "/Lease
            // redline.html". value(0) gives an empty string when nothing is selected.
            shown = panel->directory().absolutePath();
            if (!r.open)
                shown += " | " + panel->selectedFiles().value(0);
            // With the variable set, each row's panel is also saved as a picture, such as
            // file-panel-open.png, while it is still on screen. The checks do not depend on it.
            const QString out = qEnvironmentVariable("VELLUMET_SNAPSHOT_DIR");
            if (!out.isEmpty())
                panel->grab().save(out + "/file-panel-" + r.row + ".png");
            panel->reject();
        });
        DesktopFileDialogs dialogs;
        const std::optional<QUrl> chosen =
            r.open ? dialogs.openFile(r.request) : dialogs.saveFile(r.request);
        EXPECT_FALSE(chosen) << r.row;
        EXPECT_EQ(shown, r.expected) << r.row;
    }
}
