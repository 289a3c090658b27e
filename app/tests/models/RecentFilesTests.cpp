/*
 * Checks the list of recently used files, first on its own and then attached to an app model.
 * Lists built from the fixture's defaults share one settings file, so a second list shows what the
 * first one stored. An entry holds one or two paths; adding puts it in front, removes an older
 * entry for the same files and cuts the list to its limit. In the last test the entries come from
 * a model with fake readers, and queued events are run between its steps.
 */
#include "ModelFakes.h"
#include "models/AppModel.h"
#include "models/RecentFiles.h"
#include "models/SheetModel.h"
#include "models/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::models;
using namespace vellumet::models::testing;

namespace {

class RecentFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Needs dir to be declared first, because members are initialised in order and this one
    // already uses it.
    QString iniPath = dir.filePath("settings.ini");

    // Every call makes a new object over the same ini file, so two lists in a test have nothing in
    // common but what is stored.
    std::shared_ptr<UserDefaults> defaults() { return std::make_shared<IniUserDefaults>(iniPath); }

    // Creates the file or rewrites an existing one, so asking for the same name again gives the
    // same path.
    QString file(const QString& name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text");
        return f.fileName();
    }

    // Entries as "a.txt" or "a.txt+b.txt", newest first.
    QString names(const QList<QStringList>& entries) {
        QStringList out;
        for (const QStringList& paths : entries) {
            QStringList entry;
            for (const QString& path : paths)
                entry << QFileInfo(path).fileName();
            out << entry.join("+");
        }
        return out.join(", ");
    }
};

TEST_F(RecentFilesTest, NewestFirstTenAtMostSameFilesOnce) {
    RecentFiles recent(defaults());
    QSignalSpy changed(&recent, &RecentFiles::changed);
    // Twelve adds against a limit of ten push f0.txt and f1.txt off the end.
    for (int i = 0; i < 12; ++i)
        recent.add({file(QString("f%1.txt").arg(i))});
    EXPECT_EQ(names(recent.entries()), "f11.txt, f10.txt, f9.txt, f8.txt, f7.txt, f6.txt, "
                                       "f5.txt, f4.txt, f3.txt, f2.txt");
    recent.add({file("f5.txt")});
    EXPECT_EQ(names(recent.entries()).left(15), "f5.txt, f11.txt");
    EXPECT_EQ(recent.entries().size(), RecentFiles::kLimit);
    // One signal for each add: twelve from the loop and one for moving f5.txt to the front.
    EXPECT_EQ(changed.count(), 13);

    // A pair is one entry, in either order; the single file it grew from
    // gives way to it.
    recent.add({file("a.txt")});
    recent.add({file("a.txt"), file("b.txt")});
    EXPECT_EQ(names(recent.entries()).left(22), "a.txt+b.txt, f5.txt, f");
    recent.add({file("b.txt"), file("a.txt")});
    EXPECT_EQ(names(recent.entries()).left(22), "b.txt+a.txt, f5.txt, f");
    // Not the newest single file: stays.
    recent.add({file("f5.txt"), file("c.txt")});
    EXPECT_EQ(names(recent.entries()).left(34), "f5.txt+c.txt, b.txt+a.txt, f5.txt,");

    // Read back by a new list from the same file.
    EXPECT_EQ(names(RecentFiles(defaults()).entries()), names(recent.entries()));
}

TEST_F(RecentFilesTest, MissingFilesAreLeftOutAndClearEmptiesTheStore) {
    RecentFiles recent(defaults());
    const QString gone = file("gone.txt");
    recent.add({file("kept.txt")});
    recent.add({gone});
    // Replaces the entry for gone.txt alone, which is the newest and part of this pair, while the
    // older one for kept.txt stays. With other.txt added next, three entries remain.
    recent.add({file("kept.txt"), gone});
    recent.add({file("other.txt")});
    QFile::remove(gone);
    // A pair needs both of its files: kept.txt+gone.txt is left out although kept.txt exists.
    EXPECT_EQ(names(recent.available()), "other.txt, kept.txt");
    EXPECT_EQ(recent.entries().size(), 3); // the drive may come back

    recent.clear();
    EXPECT_TRUE(recent.entries().isEmpty());
    EXPECT_TRUE(RecentFiles(defaults()).entries().isEmpty());
}

TEST_F(RecentFilesTest, AStoredValueOfAnotherShapeReadsAsEmptyOrIsSkipped) {
    // Text that does not parse, or whose top level is no list, gives an empty result. Inside a
    // list, bad items are skipped one by one: an item must itself be a list of one or two
    // non-empty strings, so of three paths followed by ["/d"] only d is left.
    const struct {
        const char* name;
        QByteArray json;
        QString entries;
    } cases[] = {
        {"notJSON", "[[\"/a\"", ""},
        {"object", "{\"a\": 1}", ""},
        {"entryNotAList", "[\"/a\", [\"/b\"]]", "b"},
        {"threePaths", "[[\"/a\", \"/b\", \"/c\"], [\"/d\"]]", "d"},
        {"emptyAndNumbers", "[[], [1, 2], [\"\"], [\"/e\"]]", "e"},
    };
    for (const auto& c : cases) {
        // The temporary QSettings is destroyed at the end of this statement and writes its change
        // out, so the new list below reads this case's value.
        QSettings(iniPath, QSettings::IniFormat).setValue(kRecentFilesKey, c.json);
        EXPECT_EQ(names(RecentFiles(defaults()).entries()), c.entries) << c.name;
    }
}

TEST_F(RecentFilesTest, FollowsTheFilesBothWindowsRead) {
    Seams seams{.runner = std::make_shared<ImmediateRunner>()};
    // The fake readers never open the file. They pass on its name, and both documents get the same
    // text, as the test looks only at which files are listed.
    seams.services.readDocument = [](const QString& path, bool, std::stop_token) {
        return ExtractedDocument::plainText("text", QFileInfo(path).fileName());
    };
    seams.services.isSpreadsheet = [](const QUrl& url) { return url.fileName().endsWith(".csv"); };
    seams.services.readWorkbook = [](const QString& path, const std::optional<QString>&) {
        return Workbook{.name = QFileInfo(path).fileName()};
    };
    AppModel model(false, seams);
    RecentFiles recent(nullptr);
    recent.follow(&model);

    model.load(QUrl::fromLocalFile(file("a.txt")), Side::original, Then::compare);
    QCoreApplication::processEvents();
    model.load(QUrl::fromLocalFile(file("b.txt")), Side::revised, Then::compare);
    QCoreApplication::processEvents();
    // Same two files in the other order: the entry a.txt+b.txt turns into b.txt+a.txt, and no
    // second one appears.
    model.swap();
    QCoreApplication::processEvents();
    // A new original beside the old revised is no pair until compared.
    model.load(QUrl::fromLocalFile(file("c.txt")), Side::original, Then::stop);
    QCoreApplication::processEvents();
    EXPECT_EQ(names(recent.entries()), "b.txt+a.txt");
    // The samples come from no file of the user's and leave no entry, so x.csv lands directly in
    // front of the pair.
    model.loadSampleDocuments();
    model.handleDrop({QUrl::fromLocalFile(file("x.csv"))});
    QCoreApplication::processEvents();
    EXPECT_EQ(names(recent.entries()), "x.csv, b.txt+a.txt");
}

} // namespace
