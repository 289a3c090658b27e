/*
 * Builds the one-sentence messages of file read errors from a shared template that adds the
 * closing full stop, while clause turns a platform's sentence into a reason that fits it.
 */
#include "base/Errors.h"

#include "base/Quoted.h"

#include <algorithm>

namespace vellumet {

namespace {

FileReadError failure(const QString& verb, const QString& name, const QString& reason) {
    return FileReadError(QStringLiteral("Couldn\u2019t ") + verb + QLatin1Char(' ') + quoted(name) +
                         QStringLiteral(": ") + reason + QLatin1Char('.'));
}

} // namespace

FileReadError FileReadError::opening(const QString& name, const QString& reason) {
    return failure(QStringLiteral("open"), name, reason);
}

FileReadError FileReadError::reading(const QString& name, const QString& reason) {
    return failure(QStringLiteral("read"), name, reason);
}

QString FileReadError::clause(const QString& platformSentence) {
    QString clause = platformSentence.trimmed();
    // Strips a whole run of stops, so "Failed..." ends as "failed".
    while (clause.endsWith(QLatin1Char('.')))
        clause.chop(1);
    // Blank or all-stops input leaves here, which keeps begin() + 1 and clause[0] below in range.
    if (clause.isEmpty())
        return QStringLiteral("the system gave no reason");
    // "Input/output error" reads on after a colon; a first word with more
    // capitals ("I/O error") is an initialism and keeps them.
    const qsizetype space = clause.indexOf(QLatin1Char(' '));
    // This views clause's own buffer, so it must not be read once clause changes.
    const QStringView firstWord = QStringView(clause).left(space < 0 ? clause.size() : space);
    // A one-letter first word leaves nothing to test and is lowered: "A disk failed" becomes "a
    // disk failed".
    if (std::none_of(firstWord.begin() + 1, firstWord.end(), [](QChar c) { return c.isUpper(); }))
        clause[0] = clause[0].toLower();
    return clause;
}

} // namespace vellumet
