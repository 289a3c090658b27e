#include "document/Document.h"
#include "text/Text.h"

namespace vellumet {

namespace {

constexpr QChar kFormFeed = u'\f';

// A character breaks lines when its first scalar is LF, VT, FF, CR, NEL, LS
// or PS; a CR LF pair is one character and one break.
QStringList nonEmptyLines(QStringView piece) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        if (!text::isLineBreak(piece[i].unicode()))
            continue;
        if (i > start)
            lines.append(piece.sliced(start, i - start).toString());
        if (piece[i] == u'\r' && i + 1 < piece.size() && piece[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < piece.size())
        lines.append(piece.sliced(start).toString());
    return lines;
}

} // namespace

ExtractedDocument ExtractedDocument::plainText(const QString& input, const QString& name) {
    QString normalized = input;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    QList<Block> blocks;
    int page = 1;
    for (QStringView piece : QStringView(normalized).split(u"\n\n")) {
        const qsizetype formFeeds = piece.count(kFormFeed);
        page += int(formFeeds);
        QString joined;
        if (formFeeds > 0) {
            QString withoutFeeds = piece.toString();
            withoutFeeds.remove(kFormFeed);
            joined = nonEmptyLines(withoutFeeds).join(u' ');
        } else {
            joined = nonEmptyLines(piece).join(u' ');
        }
        QString trimmed = text::trimSpacesAndTabs(joined);
        if (trimmed.isEmpty())
            continue;
        const int id = int(blocks.size());
        blocks.append(Block{.id = id,
                            .kind = BlockKind::paragraph(),
                            .text = std::move(trimmed),
                            .page = page,
                            .paragraph = id + 1});
    }
    return ExtractedDocument(name, SourceFormat::text, std::move(blocks), page, false, {}, {});
}

} // namespace vellumet
