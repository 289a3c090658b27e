/*
 * Builds small byte arrays in the layout the cache code looks for and checks what is read out of
 * them: entry names, model names, a folder's list of compiled files and the verdict on the
 * orientation model. The helpers feed each other: `entry` makes one name, `compiled` strings
 * several into a file's bytes, and `write` puts them below a temporary folder for the code under
 * test to find. `Fakes` replaces the clock and the folder lookup of an `OwnCopy`, so the waiting
 * rule is tested without waiting and every look is counted.
 */
#include "TestPrinters.h"
#include "text-recognition/ocr/ModelCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumet::OCRKit::ModelCache;
using namespace std::chrono_literals;

namespace {

// An entry name as compiled files store it: a four-byte little-endian length,
// then the name.
QByteArray entry(const QByteArray& name) {
    QByteArray b(4, '\0');
    // Only the low byte of the length is filled, so a name must stay under 256 bytes:
    // "main_ane_12" is preceded by 0b 00 00 00.
    b[0] = char(name.size());
    return b + name;
}

// A compiled file: some header bytes, the source model's path, the entries
// and some trailing bytes.
QByteArray compiled(const QByteArray& model, const QList<QByteArray>& names) {
    QByteArray b("E5RT\x01\x02", 6);
    // Without a model the path is left out altogether, which gives a file that has entries but no
    // model name.
    if (!model.isEmpty())
        b += "\x7f/System/Library/Models/" + model + ".mlmodelc/model.espresso\x01";
    for (const QByteArray& n : names)
        b += entry(n) + QByteArray("\xff\xfe", 2);
    // A name is not counted when its last byte is also the last of the data, so bytes must follow
    // the final entry.
    return b + QByteArray(8, '\x11');
}

// Must return void, because ASSERT_TRUE leaves by a plain return. A failed open therefore ends
// this helper, not the test that called it.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    // The destructor closes and flushes the file on return, so the bytes are on disk before the
    // caller checks the folder.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A clock the test moves by hand, and a folder lookup that counts its calls.
struct Fakes {
    OwnCopy::Clock::time_point now{1000h};
    int looks = 0;
    std::optional<QString> folder;

    // Both functions keep a pointer to this object, so it must outlive the copy and stay where it
    // is. In return, a test can change `folder` or `now` after the copy is made and the next read
    // sees it.
    OwnCopy copy() {
        return OwnCopy([this] { return ++looks, folder; }, [this] { return now; });
    }
};

} // namespace

TEST(ModelCache, EntryNames) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList names;
    };
    const QByteArray pad(6, 'x');
    // A name counts when its four-byte length matches, digits alone follow "main_ane_" and at
    // least one byte comes after it. The bytes 0b 00 01 00 read as 65547 rather than 11, so that
    // name is passed over. With its last byte chopped off, an entry promises 11 bytes where 10 are
    // left.
    const Case cases[] = {
        {"one", pad + entry("main_ane_12") + pad, {"main_ane_12"}},
        {"in order, repeats kept",
         pad + entry("main_ane_2") + entry("main_ane_10") + entry("main_ane_2") + pad,
         {"main_ane_2", "main_ane_10", "main_ane_2"}},
        {"a letter within its length", pad + entry("main_ane_1a") + pad, {}},
        {"no digits (length 9)", pad + entry("main_ane_") + pad, {}},
        {"without the zero bytes", pad + QByteArray("\x0b\x00\x01\x00main_ane_12", 15) + pad, {}},
        {"running past the end", pad + entry("main_ane_12").chopped(1), {}},
        {"its last byte at the end", pad + entry("main_ane_12"), {}},
        {"at the very start", entry("main_ane_12") + pad, {"main_ane_12"}},
        {"thirteen bytes", entry("main_ane_"), {}},
        {"empty", QByteArray(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entryNames(c.bytes), c.names) << c.name;
}

TEST(ModelCache, ModelNames) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* model;
    };
    // The name is read backwards from the first ".mlmodelc" to a slash, an unprintable byte or the
    // start of the data; a space is printable and stays. One "_e5" ending is then dropped. The
    // "\x7f" literal stands apart from "ab c" because a hex escape would otherwise swallow the
    // letters a and b as further digits.
    const Case cases[] = {
        {"compiled ending dropped", "\x01/a/cr_orientation_model_e5.mlmodelc",
         "cr_orientation_model"},
        {"stops at a slash", "x/y/cr_tr_model.mlmodelc/z", "cr_tr_model"},
        {"stops at an unprintable byte",
         "\x7f"
         "ab c.mlmodelc",
         "ab c"},
        {"from the start", "model.mlmodelc", "model"},
        {"first of several", "/one.mlmodelc/two.mlmodelc", "one"},
        {"only the last ending goes", "a_e5_e5.mlmodelc", "a_e5"},
        {"none", "/no model here", ""},
        {"too short", ".mlmodelc", ""},
        {"nothing before it", "/.mlmodelc", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modelName(c.bytes), QString::fromUtf8(c.model)) << c.name;
}

TEST(ModelCache, ChecksCompiledFilesBelowAFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // Six entries, of which 1 and 3 come more than once: all six must be kept in `names`, while
    // `repeated` holds each of the two once and in sorted order, although 3 is the first to
    // repeat.
    write(root + "/b/deep/x.e5",
          compiled("cr_orientation_model_e5", {"main_ane_3", "main_ane_1", "main_ane_3",
                                               "main_ane_2", "main_ane_1", "main_ane_3"}));
    write(root + "/a.e5", compiled("cr_tr_model", {"main_ane_1"}));
    write(root + "/.hidden/c.e5", compiled("", {"main_ane_7"}));
    write(root + "/upper.E5", compiled("cr_orientation_model", {"main_ane_1", "main_ane_1"}));
    write(root + "/longer.e5x", compiled("cr_orientation_model", {"main_ane_1", "main_ane_1"}));
    write(root + "/nameless.e5", compiled("cr_orientation_model", {}));

    const QList<Manifest> found = check(root);
    // Three of the six files are left out: the ending is matched with its case, so ".E5" and
    // ".e5x" do not count, and a file without entries gives no manifest. Hidden folders are
    // searched, and the results come sorted by path, where "/.hidden" precedes "/a.e5".
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].url, root + "/.hidden/c.e5");
    EXPECT_EQ(found[0].model, QString());
    EXPECT_EQ(found[1], (Manifest{root + "/a.e5", "cr_tr_model", {"main_ane_1"}, {}}));
    EXPECT_FALSE(found[1].broken());
    EXPECT_EQ(found[2].url, root + "/b/deep/x.e5");
    EXPECT_EQ(found[2].model, QStringLiteral("cr_orientation_model"));
    EXPECT_EQ(found[2].names.size(), 6);
    EXPECT_EQ(found[2].repeated, (QStringList{"main_ane_1", "main_ane_3"}));
    EXPECT_TRUE(found[2].broken());

    EXPECT_TRUE(check(root + "/missing").isEmpty());
}

TEST(ModelCache, Folders) {
    EXPECT_EQ(folder("Editor"),
              QDir::homePath() + "/Library/Caches/Editor/com.apple.e5rt.e5bundlecache");

    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + "/23A344");
    // The build's own subfolder is used when it exists; an unknown build or none at all falls back
    // to the root, which is returned even when it does not exist.
    EXPECT_EQ(buildFolder(root, QStringLiteral("23A344")), root + "/23A344");
    EXPECT_EQ(buildFolder(root, QStringLiteral("24B1")), root);
    EXPECT_EQ(buildFolder(root, std::nullopt), root);
    EXPECT_EQ(buildFolder(root + "/missing"), root + "/missing");

    // An unset variable is kept apart from one set to nothing, so that each can be restored as it
    // was.
    const std::optional<QByteArray> saved = qEnvironmentVariableIsSet("XDG_CACHE_HOME")
                                                ? std::optional(qgetenv("XDG_CACHE_HOME"))
                                                : std::nullopt;
    qputenv("XDG_CACHE_HOME", root.toUtf8());
    const std::optional<QString> own = ownFolder();
    // The environment belongs to the whole process, so it is put back before the first assertion
    // that could leave the test early.
    if (saved)
        qputenv("XDG_CACHE_HOME", *saved);
    else
        qunsetenv("XDG_CACHE_HOME");
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(*own,
              root + "/" + QCoreApplication::applicationName() + "/com.apple.e5rt.e5bundlecache");
}

TEST(ModelCache, VerdictStaysUnknownUntilACopyIsFound) {
    QTemporaryDir dir;
    const QString root = dir.path();
    // Repeats its entry, but belongs to another model, so it settles nothing about the orientation
    // model; false here means not yet known.
    write(root + "/other.e5", compiled("cr_tr_model", {"main_ane_1", "main_ane_1"}));
    Fakes fakes;
    fakes.folder = root;
    OwnCopy copy = fakes.copy();

    // The first read looks, however early it comes.
    EXPECT_FALSE(copy.verdict());
    EXPECT_EQ(fakes.looks, 1);
    // Within 30 seconds, and at exactly 30, it does not look again.
    fakes.now += 10s;
    EXPECT_FALSE(copy.verdict());
    fakes.now += 20s;
    EXPECT_FALSE(copy.verdict());
    EXPECT_EQ(fakes.looks, 1);
    // Past 30 seconds it does, and finds the broken orientation copy.
    write(root + "/sub/orientation.e5",
          compiled("cr_orientation_model_e5", {"main_ane_5", "main_ane_5"}));
    fakes.now += 1ns;
    EXPECT_TRUE(copy.verdict());
    EXPECT_EQ(fakes.looks, 2);
    // From then on the verdict is kept without looking.
    QDir(root).removeRecursively();
    fakes.now += 1h;
    EXPECT_TRUE(copy.verdict());
    EXPECT_EQ(fakes.looks, 2);
}

TEST(ModelCache, VerdictsOfOrientationCopies) {
    struct Case {
        const char* name;
        QList<std::pair<QByteArray, QList<QByteArray>>> files;
        bool verdict;
    };
    const Case cases[] = {
        {"sound copy", {{"cr_orientation_model_e5", {"main_ane_1", "main_ane_2"}}}, false},
        {"one broken, one sound",
         {{"cr_orientation_model_e5", {"main_ane_1", "main_ane_2"}},
          {"cr_orientation_model", {"main_ane_4", "main_ane_4"}}},
         true},
        {"matched by substring",
         {{"cr_orientation_model_v2_e5", {"main_ane_9", "main_ane_9"}}},
         true},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        // Files are named by their index, so in the mixed case the sound copy comes first in path
        // order and the broken second one must still decide.
        for (qsizetype i = 0; i < c.files.size(); ++i)
            write(dir.path() + QStringLiteral("/%1.e5").arg(i),
                  compiled(c.files[i].first, c.files[i].second));
        Fakes fakes;
        fakes.folder = dir.path();
        OwnCopy copy = fakes.copy();
        EXPECT_EQ(copy.verdict(), c.verdict) << c.name;
        // A known verdict, false included, is kept without looking again.
        fakes.now += 1h;
        EXPECT_EQ(copy.verdict(), c.verdict) << c.name;
        EXPECT_EQ(fakes.looks, 1) << c.name;
    }
}

// The clock stands still throughout, so the second look shows that a lookup without a folder
// starts no 30-second wait. The third look does find a folder, though an empty one, and is
// recorded: the fourth read does not look.
TEST(ModelCache, NoCacheFolderTriesAgainAtOnce) {
    Fakes fakes;
    OwnCopy copy = fakes.copy();
    EXPECT_FALSE(copy.verdict());
    EXPECT_FALSE(copy.verdict());
    EXPECT_EQ(fakes.looks, 2);
    // Once a folder is there, the next read looks: no look was recorded.
    QTemporaryDir dir;
    fakes.folder = dir.path();
    EXPECT_FALSE(copy.verdict());
    EXPECT_FALSE(copy.verdict());
    EXPECT_EQ(fakes.looks, 3);
}

TEST(ModelCache, NoCompiledCacheOnThisSystem) {
    EXPECT_FALSE(orientationCopyCut());
}
