/*
 * Turns the bytes of a "more apps" feed into checked entries and builds the texts and links shown
 * for them. Decoding runs in three steps: the size limit, the JSON shape, and then the content
 * rules for the feed and each entry. The first problem throws, so a caller gets a whole valid feed
 * or a MoreAppsError and not a partial list. The entry methods at the end choose a translation and
 * sort links by host; they parse the stored link text again and cope with one that doesn't parse.
 */
#include "other-apps/moreapps/MoreAppsFeed.h"

#include "other-apps/moreapps/MoreAppsHosts.h"
#include "text/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>
#include <unicode/uchar.h>

namespace vellumet::MoreAppsKit {

namespace {

// Longest id and symbol name, in characters.
constexpr qsizetype maxIdLength = 60;
// Longest bundle identifier, in characters.
constexpr qsizetype maxBundleIdLength = 100;
// Longest shown name and detail line, in characters.
constexpr qsizetype maxNameLength = 40;
// Counted on the text as given, so spaces at the ends use up the limit too.
constexpr qsizetype maxDetailLength = 120;
// Longest link, in characters.
constexpr qsizetype maxLinkLength = 200;

// "linux-app" is this platform's campaign medium, as the maker's pages
// count visits from each platform's applications apart.
const QString campaignTail = QStringLiteral("&utm_medium=linux-app&utm_campaign=more-apps");

// --- Decoding: a required key missing or of the wrong type fails the whole
// feed; null counts as absent for optional keys; unknown keys are ignored.

struct NotJSON {};

// Checks the type and nothing more. An empty string gets through here and is refused later by
// `validateEntry`.
QString requiredString(const QJsonObject& o, const char* key) {
    auto v = o.value(QLatin1String(key));
    if (!v.isString())
        throw NotJSON{};
    return v.toString();
}

std::optional<QString> optionalString(const QJsonObject& o, const char* key) {
    auto v = o.value(QLatin1String(key));
    // Missing and null are treated alike, but a value of another type still fails the feed, so a
    // mistyped optional key doesn't pass silently.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw NotJSON{};
    return v.toString();
}

// A JSON number that is a whole number in int's range, as an integer field
// takes it.
int requiredInteger(const QJsonObject& o, const char* key) {
    auto v = o.value(QLatin1String(key));
    if (!v.isDouble())
        throw NotJSON{};
    double d = v.toDouble();
    // The range is tested before the cast because converting a double that doesn't fit into an int
    // is undefined in C++. 3.0 passes as 3, while 2.5 and 1e10 throw.
    if (!std::isfinite(d) || std::trunc(d) != d || d < INT_MIN || d > INT_MAX)
        throw NotJSON{};
    return int(d);
}

MoreAppsEntry::Localized decodeLocalized(const QJsonValue& v) {
    if (!v.isObject())
        throw NotJSON{};
    auto o = v.toObject();
    // Both texts may be absent. Such a translation is accepted, and the entry's default texts are
    // used in its place.
    return {.name = optionalString(o, "name"), .detail = optionalString(o, "detail")};
}

MoreAppsEntry decodeEntry(const QJsonValue& v) {
    if (!v.isObject())
        throw NotJSON{};
    auto o = v.toObject();
    MoreAppsEntry entry{.id = requiredString(o, "id"),
                        .name = requiredString(o, "name"),
                        .detail = requiredString(o, "detail"),
                        .symbol = requiredString(o, "symbol"),
                        .tint = requiredString(o, "tint"),
                        .url = requiredString(o, "url"),
                        .bundleId = optionalString(o, "bundleId")};
    // Without translations `entry.localized` stays unset. An empty object sets it to an empty map,
    // which leads to the same default texts.
    auto localized = o.value(QLatin1String("localized"));
    if (localized.isUndefined() || localized.isNull())
        return entry;
    if (!localized.isObject())
        throw NotJSON{};
    std::map<QString, MoreAppsEntry::Localized> languages;
    auto lo = localized.toObject();
    // Language codes are taken as they come; `validateLocalized` judges them once the whole feed
    // has been decoded.
    for (auto it = lo.begin(); it != lo.end(); ++it)
        languages[it.key()] = decodeLocalized(it.value());
    entry.localized = std::move(languages);
    return entry;
}

MoreAppsFeed decodeJSON(QByteArrayView data) {
    QJsonParseError error;
    auto document = QJsonDocument::fromJson(data.toByteArray(), &error);
    // A document whose root is a list parses as JSON but is refused in the same way as broken
    // text.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw NotJSON{};
    auto o = document.object();
    // The number is read here but compared in `validate`, after all entries are decoded. A feed
    // with another schema number whose entries also have another shape is therefore reported as
    // notJSON, not as a schema error.
    MoreAppsFeed feed{.schema = requiredInteger(o, "schema")};
    auto apps = o.value(QLatin1String("apps"));
    if (!apps.isArray())
        throw NotJSON{};
    for (const auto& v : apps.toArray())
        feed.apps.push_back(decodeEntry(v));
    return feed;
}

// --- Character rules, on scalars; lengths in characters.

bool allScalars(const QString& s, auto&& allowed) {
    // The loop has no step of its own because `nextScalar` moves `i` past the scalar it returns.
    // Empty text gives true, so callers that need content must check for it separately.
    for (qsizetype i = 0; i < s.size();)
        if (!allowed(text::nextScalar(s, i)))
            return false;
    return true;
}

// Written out for ASCII, so letters and digits of other scripts are refused in ids and symbol
// names.
bool isLowerOrDigit(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isBundleIdText(const QString& s) {
    auto n = text::characterCount(s);
    return n >= 1 && n <= maxBundleIdLength && allScalars(s, [](char32_t c) {
               return isLowerOrDigit(c) || (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
           });
}

bool isSymbolName(const QString& s) {
    auto n = text::characterCount(s);
    return n >= 1 && n <= maxIdLength &&
           allScalars(s, [](char32_t c) { return isLowerOrDigit(c) || c == '.'; });
}

bool isLanguageCode(const QString& s) {
    // Exactly two small ASCII letters: "en" passes, "EN" and "pt-BR" don't.
    return s.size() == 2 && allScalars(s, [](char32_t c) { return c >= 'a' && c <= 'z'; });
}

// Line and paragraph separators, controls, format characters (joiners
// included), surrogates, private use and unassigned code points.
bool isForbiddenInDisplayText(char32_t c) {
    // The categories come from ICU, so what counts as unassigned depends on the Unicode data of
    // the installed ICU: a character newer than that data is refused. As joiners are format
    // characters, an emoji sequence held together by one is refused as well.
    switch (u_charType(UChar32(c))) {
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
        return true;
    default:
        return false;
    }
}

bool isDisplayText(const QString& s, qsizetype limit) {
    // Trimming serves just to refuse text made of spaces and tabs alone. The text itself is not
    // changed, and the limit applies to it untrimmed.
    return text::characterCount(s) <= limit && !text::trimmedSpacesAndTabs(s).isEmpty() &&
           allScalars(s, [](char32_t c) { return !isForbiddenInDisplayText(c); });
}

void validateLocalized(const MoreAppsEntry& entry) {
    if (!entry.localized)
        return;
    // The map is ordered by code, so with several bad translations the lowest code is the one
    // reported.
    for (const auto& [code, texts] : *entry.localized) {
        if (!isLanguageCode(code))
            throw MoreAppsError::invalid(QStringLiteral("language of ") + entry.id);
        if (texts.name && !isDisplayText(*texts.name, maxNameLength))
            throw MoreAppsError::invalid(code + QStringLiteral(" name of ") + entry.id);
        if (texts.detail && !isDisplayText(*texts.detail, maxDetailLength))
            throw MoreAppsError::invalid(code + QStringLiteral(" detail of ") + entry.id);
    }
}

// The id is checked first because the other messages name the entry by it. `seenIds` carries the
// ids of the earlier entries, so the caller must pass the same set for the whole feed.
void validateEntry(const MoreAppsEntry& entry, QSet<QString>& seenIds) {
    auto fail = [&](const char* field) {
        return MoreAppsError::invalid(QLatin1String(field) + QStringLiteral(" of ") + entry.id);
    };
    // This id has failed its check and may be of any length, so the message carries its first 60
    // characters at most.
    if (!MoreAppsValidator::isSlug(entry.id))
        throw MoreAppsError::invalid(QStringLiteral("id ") +
                                     text::characterPrefix(entry.id, maxIdLength));
    if (seenIds.contains(entry.id))
        throw MoreAppsError::invalid(QStringLiteral("duplicate id ") + entry.id);
    seenIds.insert(entry.id);
    if (entry.bundleId && !isBundleIdText(*entry.bundleId))
        throw fail("bundleId");
    if (!isDisplayText(entry.name, maxNameLength))
        throw fail("name");
    if (!isDisplayText(entry.detail, maxDetailLength))
        throw fail("detail");
    if (!isSymbolName(entry.symbol))
        throw fail("symbol");
    if (!MoreAppsValidator::tints().contains(entry.tint))
        throw fail("tint");
    if (!MoreAppsValidator::isAllowedLink(entry.url))
        throw fail("url");
    validateLocalized(entry);
}

// Strict parsing of a link as URL components; an invalid parse is none.
std::optional<QUrl> parsed(const QString& link) {
    // Strict mode refuses malformed text, where Qt's tolerant default would try to repair it.
    QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The host in lower case; empty for none.
QString hostOf(const QString& link) {
    auto url = parsed(link);
    return url ? url->host().toLower() : QString();
}

bool isAllowedHost(const QString& host) {
    const auto store = Hosts::store();
    const auto dotStore = QLatin1Char('.') + store;
    return host == Hosts::maker() || host == QStringLiteral("www.") + Hosts::maker() ||
           host == Hosts::appStore() || host == store ||
           (host.endsWith(dotStore) && host.size() > dotStore.size());
}

} // namespace

// `value_` matters for schema and count, `text_` for invalid; the other kinds print just their
// name, as in "count(0)" against "tooLarge".
QString MoreAppsError::describe() const {
    switch (kind_) {
    case Kind::schema:
        return QStringLiteral("schema(%1)").arg(value_);
    case Kind::count:
        return QStringLiteral("count(%1)").arg(value_);
    case Kind::invalid:
        return QStringLiteral("invalid(%1)").arg(text_);
    case Kind::tooLarge:
        return QStringLiteral("tooLarge");
    case Kind::notJSON:
        return QStringLiteral("notJSON");
    }
    return {};
}

const QStringList& MoreAppsValidator::tints() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList names{"red",  "orange", "yellow", "green", "mint",  "teal", "cyan",
                                   "blue", "indigo", "purple", "pink",  "brown", "gray"};
    return names;
}

MoreAppsFeed MoreAppsValidator::decode(QByteArrayView data, int maxApps) {
    // Comes before parsing, so oversized input costs no JSON work.
    if (data.size() > maxBytes)
        throw MoreAppsError::tooLarge();
    MoreAppsFeed feed;
    // NotJSON is private to this source, so it is turned into a public error here. `validate`
    // stands outside the block because its errors already have the public type.
    try {
        feed = decodeJSON(data);
    } catch (const NotJSON&) {
        throw MoreAppsError::notJSON();
    }
    validate(feed, maxApps);
    return feed;
}

void MoreAppsValidator::validate(const MoreAppsFeed& feed, int maxApps) {
    if (feed.schema != schema)
        throw MoreAppsError::schema(feed.schema);
    // A limit of zero or less counts as 1. With `maxApps` 0, a feed of one app passes and a feed
    // of two fails as count(2).
    const qsizetype limit = std::max(maxApps, 1);
    const auto count = qsizetype(feed.apps.size());
    // An empty feed is an error too, reported as count(0).
    if (count < 1 || count > limit)
        throw MoreAppsError::count(int(std::min<qsizetype>(count, INT_MAX)));
    // Lives for one call, so duplicates are found within a feed and not across feeds.
    QSet<QString> seenIds;
    for (const auto& entry : feed.apps)
        validateEntry(entry, seenIds);
}

bool MoreAppsValidator::isSlug(const QString& text) {
    auto n = text::characterCount(text);
    // Only a leading hyphen is refused; "a--b-" is still a slug.
    return n >= 1 && n <= maxIdLength && !text.startsWith(QLatin1Char('-')) &&
           allScalars(text, [](char32_t c) { return isLowerOrDigit(c) || c == '-'; });
}

bool MoreAppsValidator::isAllowedLink(const QString& link) {
    // Any "?" or "#" is refused in the raw text, even an empty query or fragment, so
    // `MoreAppsEntry::link` can later add a query without replacing one.
    if (text::characterCount(link) > maxLinkLength || link.contains(QLatin1Char('?')) ||
        link.contains(QLatin1Char('#')))
        return false;
    // Looks at the raw text before QUrl does, so controls and white space are refused however the
    // parser would treat them.
    if (!allScalars(link, [](char32_t c) { return c >= 0x20 && !text::isWhiteSpace(c); }))
        return false;
    auto url = parsed(link);
    // QUrl lower-cases the scheme it reports, so the text itself must begin
    // with the exact scheme.
    if (!url || !link.startsWith(QStringLiteral("https:")) || url->scheme() != "https")
        return false;
    // QUrl takes "https:///path" with an empty host.
    auto host = url->host().toLower();
    if (host.isEmpty() || !url->userName().isEmpty() || !url->password().isEmpty() ||
        url->port() != -1 || url->hasQuery() || url->hasFragment())
        return false;
    return isAllowedHost(host);
}

// Falls back to the default name when the language is unknown or its translation has no name.
// `detailFor` decides for itself, so a translated name can appear beside the default detail.
QString MoreAppsEntry::nameFor(const QString& language) const {
    if (localized)
        if (auto it = localized->find(language); it != localized->end() && it->second.name)
            return *it->second.name;
    return name;
}

QString MoreAppsEntry::detailFor(const QString& language) const {
    if (localized)
        if (auto it = localized->find(language); it != localized->end() && it->second.detail)
            return *it->second.detail;
    return detail;
}

bool MoreAppsEntry::isAppStore() const {
    auto host = hostOf(url);
    // An exact match, so a subdomain doesn't count. A link that can't be parsed has an empty host
    // and belongs to neither group.
    return !host.isEmpty() && host == Hosts::appStore();
}

bool MoreAppsEntry::isMakerSite() const {
    auto host = hostOf(url);
    return !host.isEmpty() &&
           (host == Hosts::maker() || host == QStringLiteral("www.") + Hosts::maker());
}

std::optional<QUrl> MoreAppsEntry::link(const QString& utmSource) const {
    auto address = parsed(url);
    if (!address)
        return std::nullopt;
    // A link elsewhere, or a source that isn't a slug, is returned without the campaign and is no
    // error. Slug characters need no escaping in a query, so the source can be joined in directly:
    // "my-app" gives "utm_source=my-app&utm_medium=linux-app&utm_campaign=more-apps".
    if (isMakerSite() && MoreAppsValidator::isSlug(utmSource))
        address->setQuery(QStringLiteral("utm_source=") + utmSource + campaignTail);
    if (!address->isValid())
        return std::nullopt;
    return address;
}

} // namespace vellumet::MoreAppsKit
