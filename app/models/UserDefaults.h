#pragma once

// The user defaults: a few settings kept between launches under fixed keys.
// Options records are stored as their JSON bytes. The interface reads and
// writes single values; it never interprets a record.
//
// The real store is an INI file read through QSettings, opened on first use,
// so a model that does not persist never creates or reads the file.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace vellumet::models {

class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // The Boolean under `key`: a stored Boolean, or the text "true" or "false"
    // (what an INI round trip makes of a Boolean); none for anything else.
    virtual std::optional<bool> boolValue(const QString& key) = 0;
    // The bytes under `key`; none when nothing or something else is stored.
    virtual std::optional<QByteArray> data(const QString& key) = 0;
    // The text under `key`; none when nothing or something else is stored.
    virtual std::optional<QString> string(const QString& key) = 0;
    virtual void setBool(const QString& key, bool value) = 0;
    virtual void setData(const QString& key, const QByteArray& value) = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
};

class IniUserDefaults final : public UserDefaults {
public:
    // `path`: the INI file; empty for the user's own (standardPath()).
    explicit IniUserDefaults(QString path = {});
    ~IniUserDefaults() override;

    // "Vellumet.ini" in the user's configuration folder.
    static QString standardPath();
    const QString& path() const { return path_; }

    std::optional<bool> boolValue(const QString& key) override;
    std::optional<QByteArray> data(const QString& key) override;
    std::optional<QString> string(const QString& key) override;
    void setBool(const QString& key, bool value) override;
    void setData(const QString& key, const QByteArray& value) override;
    void setString(const QString& key, const QString& value) override;

private:
    QSettings& settings();

    QString path_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace vellumet::models
