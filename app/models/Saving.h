#pragma once

// Exports and printed reports of both windows. An export asks for its file
// in the save panel, builds its content through the runner once the panel
// has closed, and writes it in one piece on the main thread: written aside
// and moved over the target on success, so a failed or empty write leaves a
// file that was there as it was. A printed report is built through the
// runner before the print panel opens.
//
// Each job holds a ticket of the window's export channel and its progress
// text in the busy tracker until it ends; a job whose ticket is no longer
// the newest (cancelled, or followed by another export) writes and prints
// nothing. Failures reach the caller as one sentence.

#include "models/FileDialogs.h"
#include "models/Seams.h"
#include "models/WorkTracking.h"
#include "styledtext/StyledText.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace vellumet::models {

// "Couldn’t save “<file name>”: " + the reason.
QString couldNotSaveMessage(const QString& fileName, const QString& reason);

// The reason given for content that came out empty.
QString nothingWrittenReason();

// Writes `content` to `path` whole, through a file written aside and then
// moved into place. Returns the reason it failed, none when it did not;
// empty content is refused before the target is touched.
std::optional<QString> writeWhole(const QString& path, const QByteArray& content);

// A proposed export name's base: the file name without its last extension,
// inner dots kept; a name without one is used whole.
QString exportBaseName(const QString& fileName);

// The title of a change report's pages: "Vellumet change report: " + the
// revised file's name, as the PDF exports have it.
QString reportTitle(const QString& revisedName);

// What an export writes, and the characters of it that no installed font
// draws (a report's; empty for the others), which show as empty boxes.
struct ExportContent {
    QByteArray bytes;
    QString withoutFont;
};

// "“<file name>” is saved, but no font on this computer draws " + the
// characters (the first five, then "…") + ", so they show as empty boxes in
// it."
QString withoutFontMessage(const QString& fileName, const QString& characters);

// Where a job reports to. `context` and `busy` guard the finishing steps:
// once either is gone nothing is stored or shown. `busy` may be none: no
// progress text. `fail` takes failures, and what a saved file lacks.
struct JobTarget {
    QObject* context = nullptr;
    BusyTracker* busy = nullptr;
    RequestCounter* channel = nullptr;
    std::function<void(const QString&)> fail;
};

// Asks for the file with `request`; when one is chosen, builds the content
// with `build` (on a worker thread; it may throw ExportError) and writes
// it. Nothing happens without file panels or when the panel is cancelled.
void startExport(const Seams& seams, const JobTarget& target, const FileRequest& request,
                 std::function<ExportContent()> build);

// Builds the report with `build` (on a worker thread), then hands it with
// `title` to the printer. Nothing happens without a printer.
void startPrint(const Seams& seams, const JobTarget& target, const QString& title,
                std::function<StyledText()> build);

} // namespace vellumet::models
