/*
 * Holds the banner's decisions as functions of their arguments, with no state kept between calls:
 * which actions to offer, when the badge may be touched, where an offer goes and which window
 * carries it. The second half turns release notes into plain text, with notesText() running
 * removeScriptsAndStyles() and decodeEntities() as steps of a fixed sequence.
 */
#include "update-banner/banner/UpdateBannerLogic.h"

#include "text/Text.h"

#include <QRegularExpression>

namespace vellumet::UpdateBannerKit::UpdateBannerLogic {

// The order of the list is fixed and only its members vary: with notes, before installing, it is
// whatsNew, skip, later, install; while installing without notes, just later and install.
QList<UpdateBannerAction> actions(UpdateBannerStage stage, bool hasNotes) {
    QList<UpdateBannerAction> out;
    if (hasNotes)
        out << UpdateBannerAction::whatsNew;
    if (stage != UpdateBannerStage::installing)
        out << UpdateBannerAction::skip;
    out << UpdateBannerAction::later << UpdateBannerAction::install;
    return out;
}

// No value tells the caller to leave the present badge alone, not to clear it.
std::optional<QString> badgeToSet(const std::optional<QString>& current, const QString& ours) {
    if (!current || current->isEmpty() || *current == ours)
        return ours;
    return std::nullopt;
}

bool mayClearBadge(const std::optional<QString>& current, const QString& ours, bool weSetIt) {
    return weSetIt && current && *current == ours;
}

// A single one of these facts is enough for the standard route; the banner needs all of them to be
// in its favour.
UpdateBannerRoute route(const RouteFacts& f) {
    if (f.userInitiated || f.critical || f.informationOnly || !f.bannerEnabled || !f.hasWindow)
        return UpdateBannerRoute::standard;
    return UpdateBannerRoute::banner;
}

bool isEligible(const UpdateWindowCandidate& w) {
    return w.isVisible && !w.isMiniaturized && (w.isMain || w.canBecomeMain) && w.isNormalLevel &&
           !w.isSheet && !w.isPanel && !w.isUpdaterWindow && w.width >= minWindowWidth &&
           w.height >= minWindowHeight;
}

// Among eligible windows the key window wins, then the main one, then the first in the list, so
// the caller's order decides when neither exists. A key window that is not eligible, such as a
// panel, is passed over.
std::optional<qint64> pickWindow(const QList<UpdateWindowCandidate>& windows) {
    QList<UpdateWindowCandidate> eligible;
    for (const auto& w : windows)
        if (isEligible(w))
            eligible << w;
    if (eligible.isEmpty())
        return std::nullopt;
    for (const auto& w : eligible)
        if (w.isKey)
            return w.id;
    for (const auto& w : eligible)
        if (w.isMain)
            return w.id;
    return eligible.first().id;
}

UpdateBannerPlacement placement(bool hasTitleBar) {
    return hasTitleBar ? UpdateBannerPlacement::titlebarAccessory : UpdateBannerPlacement::overlay;
}

namespace {

// Whether `word` (lower-case ASCII) stands at `at`, compared as a caseless
// regular expression compares: by simple case folding.
bool foldedAt(const QString& text, qsizetype at, QLatin1StringView word) {
    // Lets callers ask about a position near the end of the text without checking the length
    // first.
    if (at < 0 || at + word.size() > text.size())
        return false;
    // Folding goes beyond ASCII: the long s (U+017F) folds to "s", so it also matches the first
    // letter of "script".
    for (qsizetype k = 0; k < word.size(); ++k)
        if (text[at + k].toCaseFolded() != QLatin1Char(word[k]))
            return false;
    return true;
}

// Works as a cursor over the closing tags of one kind. They are collected once and passed over
// once, so a text with many openers is not searched again from each of them.
struct Element {
    QLatin1StringView opener;
    QLatin1StringView closer;
    QList<qsizetype> closers{}; // every closer's start, ascending
    qsizetype nextCloser = 0;   // only moves forward: openers are taken in order
};

} // namespace

// Cuts from an opener to the nearest closer of the same kind behind the opener's own '>'. In
// "a<style>b</style>c" the opener is at 1, its '>' at 7 and the closer at 9; the closer is 8 long,
// so copying resumes at 17 and the result is "ac".
QString removeScriptsAndStyles(const QString& html) {
    Element elements[] = {{QLatin1StringView("<script"), QLatin1StringView("</script>")},
                          {QLatin1StringView("<style"), QLatin1StringView("</style>")}};
    for (qsizetype i = 0; i < html.size(); ++i)
        if (html[i] == u'<')
            for (auto& e : elements)
                if (foldedAt(html, i, e.closer))
                    e.closers << i;

    QString out;
    out.reserve(html.size());
    qsizetype copied = 0; // html before this is in `out` or removed
    qsizetype tagEnd = 0; // the first '>' at or after the last opener's name
    for (qsizetype p = 0; p < html.size(); ++p) {
        if (html[p] != u'<')
            continue;
        for (auto& e : elements) {
            if (!foldedAt(html, p, e.opener))
                continue;
            // Never moves back. If an earlier opener's search already went past this point, it met
            // no '>' on the way, so its result holds for this opener too.
            tagEnd = std::max(tagEnd, p + e.opener.size());
            while (tagEnd < html.size() && html[tagEnd] != u'>')
                ++tagEnd;
            // An opener whose tag is never finished is no element, and its text stays in the
            // output.
            if (tagEnd == html.size())
                break;
            // A closer that begins inside the opener's tag does not count: in "<script </script>"
            // the first '>' belongs to the closer itself, so nothing is cut.
            while (e.nextCloser < e.closers.size() && e.closers[e.nextCloser] <= tagEnd)
                ++e.nextCloser;
            // Without a closer, the opener and what follows it are kept, so an unclosed element
            // does not swallow the rest of the notes.
            if (e.nextCloser == e.closers.size())
                break;
            const qsizetype end = e.closers[e.nextCloser] + e.closer.size();
            out += QStringView(html).mid(copied, p - copied);
            copied = end;
            // The loop's increment then lands on the first character after the closer.
            p = end - 1;
            break;
        }
    }
    out += QStringView(html).mid(copied);
    return out;
}

QString decodeEntities(const QString& input) {
    static const std::pair<const char*, const char16_t*> named[] = {
        {"&quot;", u"\""},      {"&apos;", u"'"},       {"&#39;", u"'"},
        {"&lt;", u"<"},         {"&gt;", u">"},         {"&nbsp;", u" "},
        {"&ndash;", u"\u2013"}, {"&mdash;", u"\u2014"}, {"&hellip;", u"\u2026"},
        {"&rsquo;", u"\u2019"}, {"&lsquo;", u"\u2018"}, {"&rdquo;", u"\u201d"},
        {"&ldquo;", u"\u201c"},
    };
    QString text = input;
    for (const auto& [reference, replacement] : named)
        text.replace(QLatin1String(reference), QString::fromUtf16(replacement));

    // The digits may be hexadecimal even without the x, so "&#1F;" matches here, fails to convert
    // as decimal below and is copied unchanged.
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
    QString out;
    qsizetype copied = 0;
    for (auto it = numeric.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(copied, m.capturedStart() - copied);
        bool ok = false;
        const uint value = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        // Surrogates and values above 0x10FFFF are not characters, and a number too large for uint
        // leaves ok false; in these cases the reference stays as written. "&#x2022;" gives 8226
        // and becomes a bullet.
        const bool scalar = ok && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
        out += scalar ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&value), 1)
                      : m.captured(0);
        copied = m.capturedEnd();
    }
    out += QStringView(text).mid(copied);
    // The ampersand comes last so that escaped text is decoded only once: "&amp;lt;" becomes
    // "&lt;" and not "<".
    return out.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

QString notesText(const std::optional<QString>& description, const std::optional<QString>& format) {
    if (!description || description->isEmpty())
        return {};
    // A missing format is treated as HTML; with any other format the text is only trimmed, and its
    // tags and entities stay.
    if (format && format->toLower() != QLatin1String("html"))
        return text::trimWhitespaceAndNewlines(*description);

    using P = QRegularExpression;
    static const P cdata(QStringLiteral(R"(<!\[CDATA\[|\]\]>)"), P::CaseInsensitiveOption);
    static const P listItem(QStringLiteral("<li[^>]*>"), P::CaseInsensitiveOption);
    static const P lineBreak(QStringLiteral(R"(<br\s*/?>)"), P::CaseInsensitiveOption);
    static const P blockEnd(QStringLiteral("</(p|li|ul|ol|h[1-6]|div)>"), P::CaseInsensitiveOption);
    static const P blockStart(QStringLiteral("<(p|h[1-6]|div)[^>]*>"), P::CaseInsensitiveOption);
    static const P anyTag(QStringLiteral("<[^>]+>"));
    static const P horizontalRun(QStringLiteral("[ \\t\\x{00A0}]+"));

    QString html = *description;
    // Only the markers go, not what they enclose. Left in, "<![CDATA[Fixed <b>" would match anyTag
    // from its first '<' to the '>' and take the word "Fixed" with it.
    html.remove(cdata);
    // Has to come before the tags are stripped, or the script and style bodies would remain as
    // text.
    html = removeScriptsAndStyles(html);
    html.replace(listItem, QStringLiteral("\n\u2022 "));
    html.replace(lineBreak, QStringLiteral("\n"));
    html.replace(blockEnd, QStringLiteral("\n"));
    html.replace(blockStart, QStringLiteral("\n"));
    html.remove(anyTag);

    QStringList lines;
    // Entities are decoded after the tags are gone, so "&lt;b&gt;" reaches the reader as "<b>" and
    // is not removed as markup. Neighbouring block tags leave several breaks in a row, and the
    // empty lines are dropped: "<li>A</li><li>B</li>" ends as two bullet lines with no gap.
    for (QString line : decodeEntities(html).split(u'\n')) {
        line.replace(horizontalRun, QStringLiteral(" "));
        line = text::trimSpacesAndTabs(line);
        if (!line.isEmpty())
            lines << line;
    }
    return lines.join(u'\n');
}

} // namespace vellumet::UpdateBannerKit::UpdateBannerLogic
