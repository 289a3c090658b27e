/*
 * Decides which feed is shown and keeps the copy on disk up to date. Reading tries the cached
 * file, then the built-in copy, and both pass through the validator, so a damaged cache falls
 * through to the next source. A refresh stamps the record with the time, then asks the feed
 * addresses in order until one serves a valid feed or answers that nothing changed. The two files
 * in the cache folder are what calls share: a new body is saved before its record, so its
 * validators are recorded only once the body is on disk.
 */
#include "other-apps/moreapps/MoreAppsLoader.h"

#include "other-apps/moreapps/MoreAppsHosts.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <cmath>

namespace vellumet::MoreAppsKit {

namespace {

const QString feedFileName = QStringLiteral("more-apps.json");
const QString metaFileName = QStringLiteral("more-apps.meta.json");
// The dates of the record count from 2001-01-01 00:00 UTC.
constexpr qint64 referenceDateOffset = 978307200;
// A record holds four short fields; anything larger is not one of ours.
constexpr qsizetype maxMetaBytes = 16384;
// Longest ETag or Last-Modified value kept in the record.
constexpr qsizetype maxHeaderValueLength = 200;

// The file's bytes, none when it is missing, unreadable or larger than
// `limit`: its size is checked before anything is read, and the read itself
// stops past the limit in case the file grows meanwhile.
std::optional<QByteArray> readCapped(const QString& path, qsizetype limit) {
    QFileInfo info(path);
    if (!info.isFile() || info.size() > limit)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto data = file.read(limit + 1);
    if (data.size() > limit || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

// QSaveFile writes to a temporary file and replaces the target on commit. When opening or writing
// fails, commit is not reached and the previous file stays as it was.
bool writeAtomically(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// Missing bytes and a feed the validator refuses both become none. The validator's exception ends
// here, which is what lets the callers treat every source alike.
std::optional<MoreAppsFeed> decoded(const std::optional<QByteArray>& data, int maxApps) {
    if (!data)
        return std::nullopt;
    try {
        return MoreAppsValidator::decode(*data, maxApps);
    } catch (const MoreAppsError&) {
        return std::nullopt;
    }
}

// Present, not empty, at most 200 characters of printable ASCII.
std::optional<QString> headerValue(const HTTPResponse& response, QByteArrayView name) {
    auto value = response.header(name);
    if (!value || value->isEmpty() || value->size() > maxHeaderValueLength)
        return std::nullopt;
    // The value is sent back as a request header on a later refresh, so control bytes such as a
    // line break must not get into the record.
    for (char c : *value)
        if (uchar(c) < 0x20 || uchar(c) > 0x7e)
            return std::nullopt;
    return QString::fromLatin1(*value);
}

// A missing or null key is simply no value. The flag is only ever set, not cleared, so one
// variable can collect the result of several calls.
std::optional<QString> metaString(const QJsonObject& o, const char* key, bool& wrongType) {
    auto v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        wrongType = true;
    return v.toString();
}

enum class FetchOutcome { fetched, notModified, failed };

// The feed and the response are filled in only for `fetched`; the other outcomes leave both empty.
struct Fetch {
    FetchOutcome outcome = FetchOutcome::failed;
    std::optional<MoreAppsFeed> feed;
    std::optional<HTTPResponse> response;
};

// The final address must stay on https and on the feed address's host.
bool endsWhereItShould(const QUrl& final, const QUrl& asked) {
    if (final.isEmpty())
        return true;
    return final.scheme() == QLatin1String("https") &&
           final.host().toLower() == asked.host().toLower();
}

// Makes one request and sorts the answer. Whatever is neither a 304 to a conditional request nor a
// 200 with a valid feed counts as failed, which tells the refresh to go on to the next address.
Fetch fetch(const MoreAppsLoader& loader, const MoreAppsFeedSource& source,
            const MoreAppsLoader::Meta& meta, bool conditional) {
    HTTPRequest request{.url = source.url, .headers = {{"Accept", "application/json"}}};
    if (conditional && meta.etag)
        request.headers.append({"If-None-Match", meta.etag->toLatin1()});
    if (conditional && meta.lastModified)
        request.headers.append({"If-Modified-Since", meta.lastModified->toLatin1()});
    std::optional<HTTPResponse> response;
    // The transport is a function given from outside, so anything it throws is taken as a failed
    // request.
    try {
        response = loader.transport(request);
    } catch (...) {
        return {};
    }
    if (!response || !endsWhereItShould(response->url, source.url))
        return {};
    // A 304 carries no body. Without a condition in the request there is no cached copy it could
    // confirm, so it counts as a failure.
    if (response->status == 304)
        return {.outcome = conditional ? FetchOutcome::notModified : FetchOutcome::failed};
    if (response->status != 200)
        return {};
    // The limit is the one of this address: 61 entries are accepted from the format 2 address and
    // refused from the format 1 address.
    auto feed = decoded(response->body, source.maxApps);
    if (!feed)
        return {};
    return {.outcome = FetchOutcome::fetched, .feed = std::move(feed), .response = response};
}

void writeMeta(const MoreAppsLoader& loader, const MoreAppsLoader::Meta& meta) {
    QDir().mkpath(loader.cacheDirectory);
    writeAtomically(loader.metaPath(), meta.toJSON());
}

// The body as received, then the record with the response's validators.
void store(const MoreAppsLoader& loader, const MoreAppsFeedSource& source,
           MoreAppsLoader::Meta meta, const HTTPResponse& response) {
    // If the body cannot be saved, the record must keep the old validators, because they still
    // describe the old body in the cache.
    if (!QDir().mkpath(loader.cacheDirectory) || !writeAtomically(loader.feedPath(), response.body))
        return;
    // A validator this response lacks clears the earlier one, which belonged to the body just
    // replaced.
    meta.etag = headerValue(response, "ETag");
    meta.lastModified = headerValue(response, "Last-Modified");
    meta.url = source.url.toString();
    writeMeta(loader, meta);
}

} // namespace

QString rawValue(MoreAppsSource source) {
    switch (source) {
    case MoreAppsSource::network:
        return QStringLiteral("network");
    case MoreAppsSource::cache:
        return QStringLiteral("cache");
    case MoreAppsSource::bundled:
        return QStringLiteral("bundled");
    case MoreAppsSource::none:
        return QStringLiteral("none");
    }
    // Reached only by a value outside the enumeration. With no default label, compilers can warn
    // about an enumerator that is not handled.
    return {};
}

std::optional<QByteArray> HTTPResponse::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

QByteArray MoreAppsLoader::Meta::toJSON() const {
    QJsonObject o;
    if (etag)
        o["etag"] = *etag;
    if (lastModified)
        o["lastModified"] = *lastModified;
    // Milliseconds since 1970 become seconds since 2001: 978307200500 ms gives 978307200.5, less
    // the offset 0.5.
    if (checkedAt)
        o["checkedAt"] = double(checkedAt->toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
    if (url)
        o["url"] = *url;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<MoreAppsLoader::Meta> MoreAppsLoader::Meta::fromJSON(QByteArrayView data) {
    QJsonParseError error;
    auto document = QJsonDocument::fromJson(data.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    auto o = document.object();
    bool wrongType = false;
    Meta meta{.etag = metaString(o, "etag", wrongType),
              .lastModified = metaString(o, "lastModified", wrongType),
              .url = metaString(o, "url", wrongType)};
    auto checked = o.value(QLatin1String("checkedAt"));
    // The reverse of toJSON(): 0.5 becomes 978307200500 ms. Rounding restores the millisecond
    // where the floating-point sum lands just below it.
    if (checked.isDouble() && std::isfinite(checked.toDouble()))
        meta.checkedAt = QDateTime::fromMSecsSinceEpoch(
            qint64(std::llround((checked.toDouble() + referenceDateOffset) * 1000.0)), Qt::UTC);
    else if (!checked.isUndefined() && !checked.isNull())
        wrongType = true;
    if (wrongType)
        return std::nullopt;
    return meta;
}

QUrl MoreAppsLoader::v2FeedURL() {
    return QUrl(QStringLiteral("https://") + Hosts::maker() +
                QStringLiteral("/mac/more-apps-2.json"));
}

QUrl MoreAppsLoader::v1FeedURL() {
    return QUrl(QStringLiteral("https://") + Hosts::maker() +
                QStringLiteral("/mac/more-apps.json"));
}

// The order counts: a refresh asks the first address first, and feedURL() names it.
std::vector<MoreAppsFeedSource> MoreAppsLoader::defaultFeeds() {
    return {{.url = v2FeedURL(), .maxApps = MoreAppsValidator::maxAppsV2},
            {.url = v1FeedURL(), .maxApps = MoreAppsValidator::maxApps}};
}

std::optional<QByteArray> MoreAppsLoader::bundledData() {
    return readCapped(QStringLiteral(":/moreapps/more-apps.json"), MoreAppsValidator::maxBytes);
}

QString MoreAppsLoader::defaultCacheDirectory() {
    auto base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // Both fallbacks keep the path usable: the temporary folder when the system names no cache
    // folder, and a fixed id when the application has set no desktop file name.
    if (base.isEmpty())
        base = QDir::tempPath();
    auto id = QGuiApplication::desktopFileName();
    if (id.isEmpty())
        id = QStringLiteral("MoreAppsKit");
    return QDir(base).filePath(id + QStringLiteral("/MoreApps"));
}

MoreAppsLoader MoreAppsLoader::standard() {
    return {.feeds = defaultFeeds(),
            .cacheDirectory = defaultCacheDirectory(),
            .bundled = &MoreAppsLoader::bundledData,
            .now = [] { return QDateTime::currentDateTimeUtc(); },
            .transport = &MoreAppsLoader::networkTransport};
}

// Turns Qt's asynchronous request into a blocking call by running a local event loop until the
// reply finishes. An error status such as 404 is still returned as a response; judging it is left
// to the caller.
std::optional<HTTPResponse> MoreAppsLoader::networkTransport(const HTTPRequest& request) {
    QNetworkAccessManager manager;
    QNetworkRequest r(request.url);
    for (const auto& [name, value] : request.headers)
        r.setRawHeader(name, value);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    r.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    r.setTransferTimeout(timeoutMilliseconds);

    QEventLoop loop;
    // The manager is the reply's parent. Declared after it, the reply is destroyed first and so is
    // not deleted twice.
    std::unique_ptr<QNetworkReply> reply(manager.get(r));
    QByteArray body;
    bool stopped = false;
    // Aborting makes the reply emit finished, which ends the loop. The flag tells this end from a
    // normal one.
    auto stop = [&] {
        stopped = true;
        reply->abort();
    };
    // A body over the limit is stopped as soon as its announced length or
    // the bytes received pass it.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        auto length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > request.maxBodyBytes)
            stop();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Asks for at most one byte past the limit: with a limit of 10 and 8 bytes held it reads
        // up to 3, and an 11th byte proves the body too long.
        body += reply->read(request.maxBodyBytes + 1 - body.size());
        if (body.size() > request.maxBodyBytes)
            stop();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The request time-out starts again whenever bytes arrive, so a slow trickle could outlast it.
    // This timer bounds the transfer as a whole.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, stop);
    limit.start(transferLimitMilliseconds);
    // A reply that has already finished will not signal again, and the loop would wait for it in
    // vain.
    if (!reply->isFinished())
        loop.exec();
    if (stopped)
        return std::nullopt;
    // Collects what arrived with the end of the transfer and was not yet read.
    body += reply->read(request.maxBodyBytes + 1 - body.size());
    auto status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || body.size() > request.maxBodyBytes)
        return std::nullopt;
    HTTPResponse response{.status = status.toInt(), .url = reply->url(), .body = body};
    for (const auto& [name, value] : reply->rawHeaderPairs())
        response.headers.append({name, value});
    return response;
}

QString MoreAppsLoader::feedPath() const {
    return QDir(cacheDirectory).filePath(feedFileName);
}
QString MoreAppsLoader::metaPath() const {
    return QDir(cacheDirectory).filePath(metaFileName);
}

// With no feeds set this still names the default address, though a refresh then asks none.
QUrl MoreAppsLoader::feedURL() const {
    return feeds.empty() ? defaultFeedURL() : feeds.front().url;
}

// The cached body may come from either address, so it is checked against the larger of the two
// limits.
std::optional<MoreAppsFeed> MoreAppsLoader::cachedFeed() const {
    return decoded(readCapped(feedPath(), MoreAppsValidator::maxBytes),
                   MoreAppsValidator::maxAppsV2);
}

std::optional<MoreAppsFeed> MoreAppsLoader::bundledFeed() const {
    return decoded(bundled ? bundled() : std::nullopt, MoreAppsValidator::maxAppsV2);
}

// A valid cached feed wins whatever its age. `network` is not returned here, since a download
// reaches the caller through refreshIfDue().
std::pair<std::optional<MoreAppsFeed>, MoreAppsSource> MoreAppsLoader::current() const {
    if (auto feed = cachedFeed())
        return {std::move(feed), MoreAppsSource::cache};
    if (auto feed = bundledFeed())
        return {std::move(feed), MoreAppsSource::bundled};
    return {std::nullopt, MoreAppsSource::none};
}

bool MoreAppsLoader::isDue() const {
    auto data = readCapped(metaPath(), maxMetaBytes);
    auto meta = data ? Meta::fromJSON(*data) : std::nullopt;
    if (!meta || !meta->checkedAt)
        return true;
    // A negative time means the record lies in the future, as after the clock was set back;
    // without that test no refresh would run until the date was reached. Exactly 86,400,000 ms is
    // due, one less is not.
    auto elapsedMs = meta->checkedAt->msecsTo(now());
    return elapsedMs >= maxAgeSeconds * 1000 || elapsedMs < 0;
}

std::optional<MoreAppsFeed> MoreAppsLoader::refreshIfDue() const {
    if (!isDue())
        return std::nullopt;
    auto data = readCapped(metaPath(), maxMetaBytes);
    auto meta = (data ? Meta::fromJSON(*data) : std::nullopt).value_or(Meta{});
    // Recorded before any request, so a failing refresh waits a day too.
    meta.checkedAt = now();
    writeMeta(*this, meta);
    // A condition is sent only while the cached feed still decodes. Otherwise a 304 would end the
    // refresh with no usable copy on disk.
    const bool cacheValid = cachedFeed().has_value();
    for (const auto& source : feeds) {
        // Validators belong to one address. If the record names the format 1 address, the format 2
        // request goes out plain and only the later one is conditional.
        bool conditional = cacheValid && meta.url == source.url.toString();
        auto result = fetch(*this, source, meta, conditional);
        // The cached copy is current, so the remaining addresses are not asked. The new check time
        // is already in the record.
        if (result.outcome == FetchOutcome::notModified)
            return std::nullopt;
        if (result.outcome == FetchOutcome::fetched) {
            store(*this, source, meta, *result.response);
            return result.feed;
        }
    }
    return std::nullopt;
}

} // namespace vellumet::MoreAppsKit
