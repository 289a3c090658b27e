#include "models/Saving.h"

#include "base/Brand.h"
#include "base/Quoted.h"

#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

namespace vellumet::models {

namespace {

QString savingText(const QString& fileName) {
    return QStringLiteral("Saving ") + fileName + QStringLiteral("…");
}

const QString kPreparingReportText = QStringLiteral("Preparing the change report…");

} // namespace

QString couldNotSaveMessage(const QString& fileName, const QString& reason) {
    return QStringLiteral("Couldn’t save ") + quoted(fileName) + QStringLiteral(": ") + reason;
}

QString nothingWrittenReason() {
    return QStringLiteral("nothing could be written.");
}

std::optional<QString> writeWhole(const QString& path, const QByteArray& content) {
    if (content.isEmpty())
        return nothingWrittenReason();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(content) != content.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString reportTitle(const QString& revisedName) {
    return Brand::name + QStringLiteral(" change report: ") + revisedName;
}

QString exportBaseName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

void startExport(const Seams& seams, const JobTarget& target, const FileRequest& request,
                 std::function<QByteArray()> build) {
    if (!seams.dialogs)
        return;
    const std::optional<QUrl> url = seams.dialogs->saveFile(request);
    if (!url || !url->isLocalFile())
        return;
    const QString path = url->toLocalFile();
    const QString fileName = QFileInfo(path).fileName();
    const auto ticket = target.channel->begin();
    const auto busy = target.busy ? target.busy->begin(savingText(fileName)) : 0;
    run<QByteArray>(*seams.runner, std::move(build),
                    [target, guard = QPointer<QObject>(target.context), ticket, busy, path,
                     fileName](Outcome<QByteArray> built) {
                        if (!guard)
                            return;
                        if (target.channel->isNewest(ticket)) {
                            const std::optional<QString> reason =
                                built.value ? writeWhole(path, *built.value)
                                            : std::optional(built.error);
                            if (reason)
                                target.fail(couldNotSaveMessage(fileName, *reason));
                        }
                        if (target.busy)
                            target.busy->end(busy);
                    });
}

void startPrint(const Seams& seams, const JobTarget& target, const QString& title,
                std::function<StyledText()> build) {
    if (!seams.printer)
        return;
    const auto ticket = target.channel->begin();
    const auto busy = target.busy ? target.busy->begin(kPreparingReportText) : 0;
    run<StyledText>(*seams.runner, std::move(build),
                    [target, printer = seams.printer, guard = QPointer<QObject>(target.context),
                     ticket, busy, title](Outcome<StyledText> built) {
                        if (!guard)
                            return;
                        // The progress text goes before the panel opens over the window.
                        if (target.busy)
                            target.busy->end(busy);
                        if (!target.channel->isNewest(ticket))
                            return;
                        if (built.value)
                            printer->print(*built.value, title);
                        else
                            target.fail(built.error);
                    });
}

} // namespace vellumet::models
