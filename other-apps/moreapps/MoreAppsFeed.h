#pragma once

// The feed of the maker's other applications: its value records, the
// validator that decides whether a feed may be shown at all, and the entry
// operations the list window uses (texts for a language, where a link leads,
// the link with its campaign query).
//
// Pure computation over values: no files, no network, no threads, no state.
// A feed is used whole or not at all; decoding never repairs. Failures carry
// no text for users: every caller treats any MoreAppsError as "this source
// has no usable feed". Returned values are plain copies.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellumet::MoreAppsKit {

struct MoreAppsEntry {
    struct Localized {
        std::optional<QString> name;
        std::optional<QString> detail;
        bool operator==(const Localized&) const = default;
    };

    QString id;
    QString name;
    QString detail;
    QString symbol;
    QString tint;
    QString url;
    std::optional<QString> bundleId;
    // Sorted by language code, so the first failing language is always the
    // same one.
    std::optional<std::map<QString, Localized>> localized;

    bool operator==(const MoreAppsEntry&) const = default;

    // The text for `language` when `localized` holds that exact code (no case
    // folding, no region fallback) with the field present; else the base text.
    QString nameFor(const QString& language) const;
    QString detailFor(const QString& language) const;
    // Whether the link leads to the App Store's web host; the maker's own site
    // (with or without "www."). False for a link that cannot be parsed.
    bool isAppStore() const;
    bool isMakerSite() const;
    // The address to open: links to the maker's pages get the campaign query
    // when `utmSource` passes the slug rule; others are returned unchanged.
    // None when the link cannot be parsed.
    std::optional<QUrl> link(const QString& utmSource) const;
};

struct MoreAppsFeed {
    int schema = 1;
    std::vector<MoreAppsEntry> apps;
    bool operator==(const MoreAppsFeed&) const = default;
};

class MoreAppsError : public std::exception {
public:
    enum class Kind { schema, count, invalid, tooLarge, notJSON };

    static MoreAppsError schema(int found) { return {Kind::schema, found, {}}; }
    static MoreAppsError count(int found) { return {Kind::count, found, {}}; }
    static MoreAppsError invalid(const QString& what) { return {Kind::invalid, 0, what}; }
    static MoreAppsError tooLarge() { return {Kind::tooLarge, 0, {}}; }
    static MoreAppsError notJSON() { return {Kind::notJSON, 0, {}}; }

    Kind kind() const { return kind_; }
    // The value found, for schema and count.
    int value() const { return value_; }
    // The rule's field and the entry, for invalid ("url of sample-app").
    const QString& text() const { return text_; }
    const char* what() const noexcept override { return "the other-apps feed is not usable"; }
    // "schema(2)", "count(0)", "invalid(url of sample-app)", "tooLarge", "notJSON".
    QString describe() const;

    bool operator==(const MoreAppsError&) const = default;

private:
    MoreAppsError(Kind kind, int value, QString what)
        : kind_(kind), value_(value), text_(std::move(what)) {}
    Kind kind_;
    int value_;
    QString text_;
};

namespace MoreAppsValidator {

// The only feed format number there is.
inline constexpr int schema = 1;
// Most entries in a download from the format-1 address.
inline constexpr int maxApps = 60;
// Most entries from the format-2 address, and in the cached and built-in copies.
inline constexpr int maxAppsV2 = 200;
// Most bytes of feed data; tested before any parsing, so a huge document
// costs nothing.
inline constexpr qsizetype maxBytes = 262144;
// The accepted tint names, exactly as written.
const QStringList& tints();

// Size check, strict JSON decoding, then validate(); throws MoreAppsError.
MoreAppsFeed decode(QByteArrayView data, int maxApps);
// Throws the first rule the feed breaks, in the fixed rule order.
void validate(const MoreAppsFeed& feed, int maxApps);
// https to the maker's site (or "www." on it), the App Store's web host, the
// maker's store or one of its sub-domains; no user, port, query or fragment.
bool isAllowedLink(const QString& link);
// 1 to 60 characters of a-z, 0-9 and "-", not starting with "-".
bool isSlug(const QString& text);

} // namespace MoreAppsValidator

} // namespace vellumet::MoreAppsKit
