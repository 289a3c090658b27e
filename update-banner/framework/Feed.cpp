/*
 * Turns the bytes of a feed into checked releases, picks the one to offer and decides which
 * addresses may be fetched. decodeFeed checks size, syntax and the top-level fields, then hands
 * each array entry to readRelease, which passes its download object to readDownload. The small
 * readers tell a missing field from a wrong one: missing gives an empty or false result for the
 * caller to judge, wrong throws through refuse, so one bad release fails the feed. No state is
 * kept between calls.
 */
#include "update-banner/framework/Feed.h"

#include "update-banner/framework/Versions.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

namespace vellumet::upd {

namespace {

// Never returns, so the code after a check can rely on what was checked. The sentence is stored as
// UTF-8, which FeedError::sentence() turns back.
[[noreturn]] void refuse(const QString& sentence) {
    throw FeedError(sentence.toStdString());
}

void onlyKeys(const QJsonObject& object, const QSet<QString>& allowed, const QString& where) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!allowed.contains(it.key()))
            refuse(QStringLiteral("The update feed has an unknown field “%1” in %2.")
                       .arg(it.key(), where));
}

// Only an absent key gives nullopt; a key that is present with a JSON null is refused just as a
// number would be.
std::optional<QString> text(const QJsonObject& o, const QString& key, const QString& where) {
    if (!o.contains(key))
        return std::nullopt;
    if (!o[key].isString())
        refuse(QStringLiteral("The update feed’s “%1” in %2 is not a text.").arg(key, where));
    return o[key].toString();
}

bool flag(const QJsonObject& o, const QString& key, const QString& where) {
    if (!o.contains(key))
        return false;
    if (!o[key].isBool())
        refuse(
            QStringLiteral("The update feed’s “%1” in %2 is not true or false.").arg(key, where));
    return o[key].toBool();
}

// A relative address such as “notes.html” is refused for want of a scheme. Which schemes may be
// fetched is not decided here but by isAllowedAddress.
std::optional<QUrl> address(const QJsonObject& o, const QString& key, const QString& where) {
    const std::optional<QString> t = text(o, key, where);
    if (!t)
        return std::nullopt;
    const QUrl url(*t, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        refuse(QStringLiteral("The update feed’s “%1” in %2 is not an address.").arg(key, where));
    return url;
}

void readDownload(const QJsonObject& d, UpdateItem& item, const QString& where) {
    onlyKeys(d, {"url", "length", "sha256", "signature"}, where);
    item.downloadURL = address(d, "url", where);
    const QJsonValue length = d["length"];
    // A length that is missing or not a number becomes -1 and fails the n < 1 test; 12345678.5
    // fails the floor test. Past these checks the cast to quint64 is exact.
    const double n = length.toDouble(-1);
    // Whole numbers only, and within the range a double holds exactly.
    if (!item.downloadURL || !length.isDouble() || n < 1 || n != std::floor(n) ||
        n > double(FeedLimits::maxPackageBytes))
        refuse(QStringLiteral("The update feed’s download in %1 lacks an address or a length.")
                   .arg(where));
    item.length = quint64(n);
    const QString hash = text(d, "sha256", where).value_or(QString());
    item.sha256 = QByteArray::fromHex(hash.toLatin1());
    // fromHex skips characters that are not hexadecimal, so the size alone proves little: 63
    // digits and a space are 64 characters, but encoding the bytes again gives a different text.
    // Capitals are accepted; a missing hash has size 0 and is refused.
    if (hash.size() != 64 || item.sha256.toHex() != hash.toLower().toLatin1())
        refuse(QStringLiteral("The update feed’s SHA-256 in %1 is not 64 hexadecimal digits.")
                   .arg(where));
    const auto signature =
        QByteArray::fromBase64Encoding(text(d, "signature", where).value_or(QString()).toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    // A missing signature decodes to 0 bytes and fails here. Only the form is checked;
    // verifyEd25519 judges the signature once the package has arrived.
    if (!signature || signature.decoded.size() != 64)
        refuse(QStringLiteral("The update feed’s signature in %1 is not an Ed25519 signature.")
                   .arg(where));
    item.signature = signature.decoded;
}

UpdateItem readRelease(const QJsonValue& value, qsizetype index) {
    // Counted from 1 for the user: index 0 is “release 1”.
    const QString where = QStringLiteral("release %1").arg(index + 1);
    if (!value.isObject())
        refuse(QStringLiteral("The update feed’s %1 is not an object.").arg(where));
    const QJsonObject o = value.toObject();
    onlyKeys(o,
             {"version", "displayVersion", "critical", "informationOnly", "notes", "notesFormat",
              "notesURL", "fullNotesURL", "download"},
             where);
    UpdateItem item;
    item.version = text(o, "version", where).value_or(QString());
    if (!isWellFormedVersion(item.version))
        refuse(QStringLiteral("The update feed’s %1 has no valid version.").arg(where));
    item.displayVersion = text(o, "displayVersion", where).value_or(item.version);
    item.critical = flag(o, "critical", where);
    item.informationOnly = flag(o, "informationOnly", where);
    item.itemDescription = text(o, "notes", where);
    item.itemDescriptionFormat = text(o, "notesFormat", where);
    item.releaseNotesURL = address(o, "notesURL", where);
    item.fullReleaseNotesURL = address(o, "fullNotesURL", where);
    if (item.informationOnly) {
        if (o.contains("download"))
            refuse(QStringLiteral("The update feed’s %1 is information only but has a download.")
                       .arg(where));
        // answerOffer opens one of these two addresses for such a release, so at least one has to
        // exist.
        if (!item.releaseNotesURL && !item.fullReleaseNotesURL)
            refuse(QStringLiteral("The update feed’s %1 is information only but has no address.")
                       .arg(where));
    } else {
        if (!o["download"].isObject())
            refuse(QStringLiteral("The update feed’s %1 has no download.").arg(where));
        readDownload(o["download"].toObject(), item, where);
    }
    return item;
}

} // namespace

Feed decodeFeed(const QByteArray& json) {
    if (json.size() > FeedLimits::maxFeedBytes)
        refuse(QStringLiteral("The update feed is larger than 1 MiB."));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        refuse(QStringLiteral("The update feed is not valid JSON."));
    const QJsonObject root = document.object();
    onlyKeys(root, {"schema", "releases"}, QStringLiteral("the feed"));
    // A missing schema, or one given as a text, reads as -1 and is refused.
    if (root["schema"].toDouble(-1) != FeedLimits::schema)
        refuse(QStringLiteral("The update feed is of a schema this version cannot read."));
    if (!root["releases"].isArray())
        refuse(QStringLiteral("The update feed has no list of releases."));
    Feed feed;
    const QJsonArray releases = root["releases"].toArray();
    for (qsizetype i = 0; i < releases.size(); ++i)
        feed.releases << readRelease(releases[i], i);
    return feed;
}

// With 1.2.0 running and 1.3.0 skipped, a feed of 1.3.0, 1.4.0 and 1.3.5 gives 1.4.0. The order of
// the feed does not matter, except that the first of two equal versions wins; nullopt means there
// is nothing to offer.
std::optional<UpdateItem> newestEligible(const Feed& feed, const QString& running,
                                         const std::optional<QString>& skipped) {
    std::optional<UpdateItem> best;
    for (const UpdateItem& item : feed.releases) {
        if (compareVersions(item.version, running) <= 0)
            continue;
        if (skipped && compareVersions(item.version, *skipped) <= 0)
            continue;
        if (!best || compareVersions(item.version, best->version) > 0)
            best = item;
    }
    return best;
}

bool isAllowedAddress(const QUrl& url, bool allowsLocalAddresses) {
    if (!url.isValid())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return !url.host().isEmpty();
    if (!allowsLocalAddresses)
        return false;
    if (url.scheme() == QLatin1String("file"))
        return url.isLocalFile();
    if (url.scheme() == QLatin1String("http"))
        return QHostAddress(url.host()).isLoopback();
    return false;
}

} // namespace vellumet::upd
