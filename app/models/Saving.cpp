/*
 * Carries exports and printed reports from request to result. An export asks for its file, takes a
 * ticket, builds its bytes through a Job and writes them in the finishing step; a print does the
 * same without a file and ends at the printer. Failures from building and from writing both come
 * back through the target's `fail` as a finished sentence.
 */
#include "models/Saving.h"

#include "base/Brand.h"
#include "base/Quoted.h"
#include "models/Job.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace vellumet::models {

namespace {

QString savingText(const QString& fileName) {
    return QStringLiteral("Saving ") + fileName + QStringLiteral("…");
}

const QString kPreparingReportText = QStringLiteral("Preparing the change report…");

// Characters a sentence names at most: enough to tell the script.
constexpr qsizetype kNamedCharacters = 5;

} // namespace

QString couldNotSaveMessage(const QString& fileName, const QString& reason) {
    return QStringLiteral("Couldn’t save ") + quoted(fileName) + QStringLiteral(": ") + reason;
}

QString nothingWrittenReason() {
    return QStringLiteral("nothing could be written.");
}

std::optional<QString> writeWhole(const QString& path, const QByteArray& content) {
    // Checked before QSaveFile is opened, as committing an empty file would replace the target
    // with nothing.
    if (content.isEmpty())
        return nothingWrittenReason();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Covers both an error, reported as -1, and a write that took only part of the bytes.
    // Cancelling gives up the file written aside, so the target keeps its content.
    if (file.write(content) != content.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // Only commit() moves the new file over the target, so a failure up to here leaves the old one
    // in place.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString withoutFontMessage(const QString& fileName, const QString& characters) {
    // Counted as whole code points, so a character that takes two UTF-16 units is one of the five
    // and is never cut in half. Seven characters give the first five and "…".
    const QList<uint> scalars = characters.toUcs4();
    QString named;
    for (qsizetype i = 0; i < std::min(scalars.size(), kNamedCharacters); ++i)
        named += QString::fromUcs4(reinterpret_cast<const char32_t*>(&scalars[i]), 1);
    if (scalars.size() > kNamedCharacters)
        named += QStringLiteral("…");
    return quoted(fileName) + QStringLiteral(" is saved, but no font on this computer draws ") +
           named + QStringLiteral(", so they show as empty boxes in it.");
}

QString reportTitle(const QString& revisedName) {
    return Brand::name + QStringLiteral(" change report: ") + revisedName;
}

QString exportBaseName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // "plan.v2.docx" gives "plan.v2". A dot in first place doesn't count, so ".notes" stays whole
    // instead of becoming empty.
    return dot > 0 ? fileName.left(dot) : fileName;
}

void startExport(const Seams& seams, const JobTarget& target, const FileRequest& request,
                 std::function<ExportContent()> build) {
    if (!seams.dialogs)
        return;
    const std::optional<QUrl> url = seams.dialogs->saveFile(request);
    if (!url || !url->isLocalFile())
        return;
    const QString path = url->toLocalFile();
    const QString fileName = QFileInfo(path).fileName();
    // The ticket is taken only now, after the panel was answered: a cancelled panel must not
    // supersede an export still running. The channel and the runner must be set; only the panels
    // may be missing.
    const Job job = Job::start(target.context, *target.channel, target.channel->begin(),
                               target.busy, savingText(fileName));
    job.run<ExportContent>(
        *seams.runner, std::move(build),
        [fail = target.fail, path, fileName](const ExportContent& content) {
            // `fail` also carries the notice about characters no font draws, although the file has
            // been saved by then.
            if (const std::optional<QString> reason = writeWhole(path, content.bytes))
                fail(couldNotSaveMessage(fileName, *reason));
            else if (!content.withoutFont.isEmpty())
                fail(withoutFontMessage(fileName, content.withoutFont));
        },
        [fail = target.fail, fileName](const QString& reason) {
            // Whatever stopped the build arrives here as a sentence and gets the same wording as a
            // failed write.
            fail(couldNotSaveMessage(fileName, reason));
        });
}

void startPrint(const Seams& seams, const JobTarget& target, const QString& title,
                std::function<StyledText()> build) {
    if (!seams.printer)
        return;
    const Job job = Job::start(target.context, *target.channel, target.channel->begin(),
                               target.busy, kPreparingReportText);
    job.run<StyledText>(
        *seams.runner, std::move(build),
        [job, printer = seams.printer, title](const StyledText& report) {
            // The progress text goes before the panel opens over the window.
            job.end();
            printer->print(report, title);
        },
        [job, fail = target.fail](const QString& error) {
            // Ended before reporting, so the progress text is already gone when `fail` runs.
            job.end();
            fail(error);
        });
}

} // namespace vellumet::models
