#pragma once

// Feed fixtures written as JSON by the tests: entries with every field valid
// unless a test changes one, and whole feeds of any size.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace vellumet::MoreAppsKit::testing {

inline QJsonObject entryJSON(const QString& id, const QString& url = {}) {
    return QJsonObject{
        {"id", id},
        {"name", "App " + id},
        {"detail", "Does one thing well."},
        {"symbol", "doc.text"},
        {"tint", "blue"},
        {"url", url.isEmpty() ? "https://orrinwold.example/mac/" + id : url},
    };
}

inline QByteArray feedJSON(const QJsonArray& apps, int schema = 1) {
    return QJsonDocument(QJsonObject{{"schema", schema}, {"apps", apps}})
        .toJson(QJsonDocument::Compact);
}

// A feed of `count` valid entries with ids app-0, app-1, ...
inline QByteArray feedOf(int count) {
    QJsonArray apps;
    for (int i = 0; i < count; ++i)
        apps.append(entryJSON(QStringLiteral("app-%1").arg(i)));
    return feedJSON(apps);
}

} // namespace vellumet::MoreAppsKit::testing
