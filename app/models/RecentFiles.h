#pragma once

// The files opened lately, for the "Open Recent" menu: the last ten single
// files or pairs that either window read from files (chosen, dropped or
// opened from outside), newest first, kept in the user defaults as JSON
// under "recentFiles" (a list of lists of local paths). Samples are not
// files and never appear.
//
// Main thread only. Entries whose files are gone stay stored (the drive may
// come back) and are left out of `available()`. Without user defaults the
// list lives in memory only. A stored value that is not such a list counts
// as an empty list; nothing read from it is trusted beyond its shape.

#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>

namespace vellumet::models {

class AppModel;
class UserDefaults;

inline const QString kRecentFilesKey = QStringLiteral("recentFiles");

class RecentFiles : public QObject {
    Q_OBJECT

public:
    // As many as a menu shows at a glance.
    static constexpr qsizetype kLimit = 10;

    explicit RecentFiles(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);

    // Newest first; each entry one path or two (original, revised).
    const QList<QStringList>& entries() const { return entries_; }
    // The entries whose files all exist now.
    QList<QStringList> available() const;

    // Puts `paths` first. The same files in any order are one entry; an
    // entry of the first file alone gives way to the pair it became.
    void add(const QStringList& paths);
    void clear();

    // Records the files the model and its SheetModel read, once each
    // change has settled (a swap writes its two sides one by one): one
    // file as it is read, two once they were compared with each other.
    void follow(AppModel* model);

signals:
    void changed();

private:
    void record(const QStringList& paths, bool compared);
    void save();

    std::shared_ptr<UserDefaults> defaults_;
    QList<QStringList> entries_;
};

} // namespace vellumet::models
