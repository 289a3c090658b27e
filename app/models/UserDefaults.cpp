/*
 * Reads and writes single typed values in an INI file through one QSettings, which is made on
 * first use and then kept. Reads check the type of the stored QVariant instead of converting it,
 * so a value of another type counts as none, and writes are synced at once.
 */
#include "models/UserDefaults.h"

#include "base/Brand.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace vellumet::models {

IniUserDefaults::IniUserDefaults(QString path)
    : path_(path.isEmpty() ? standardPath() : std::move(path)) {}

// Defined here because the header only declares QSettings, and unique_ptr needs the complete type
// to delete it.
IniUserDefaults::~IniUserDefaults() = default;

QString IniUserDefaults::standardPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(Brand::name + QStringLiteral(".ini"));
}

QSettings& IniUserDefaults::settings() {
    if (!settings_)
        settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
    return *settings_;
}

std::optional<bool> IniUserDefaults::boolValue(const QString& key) {
    const QVariant v = settings().value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // A Boolean set in this run is still a Boolean; read back from the file it is text. The match
    // is exact, so "True" or "1" gives none.
    if (v.typeId() == QMetaType::QString) {
        if (v.toString() == QLatin1String("true"))
            return true;
        if (v.toString() == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<QByteArray> IniUserDefaults::data(const QString& key) {
    const QVariant v = settings().value(key);
    // A missing key gives an invalid QVariant, which fails this check too.
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

std::optional<QString> IniUserDefaults::string(const QString& key) {
    const QVariant v = settings().value(key);
    // QSettings reads an unquoted comma in a hand-edited entry as a list, which gives none here.
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void IniUserDefaults::setBool(const QString& key, bool value) {
    settings().setValue(key, value);
    // Without this the value would reach the file only later, from the event loop or the QSettings
    // destructor.
    settings().sync();
}

void IniUserDefaults::setData(const QString& key, const QByteArray& value) {
    settings().setValue(key, value);
    settings().sync();
}

void IniUserDefaults::setString(const QString& key, const QString& value) {
    settings().setValue(key, value);
    settings().sync();
}

} // namespace vellumet::models
