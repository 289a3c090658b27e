// Files that cannot be read, through both readers: every sentence names the
// file as the user knows it, and what must not be opened (a pipe) is
// refused before it is, since opening one blocks until someone writes.

#include "document/PlainText.h"
#include "files/DocumentReader.h"
#include "files/SpreadsheetReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vellumet;

namespace {

// Turns the outcome of a read into a string that a table row can compare. A success gives "read",
// and an error of the wrong type gets a prefix, so neither can pass for one of the expected
// sentences.
QString failure(const std::function<void()>& read) {
    try {
        read();
    } catch (const FileReadError& e) {
        return e.message();
    } catch (const MessageError& e) {
        return QStringLiteral("not a file error: ") + e.message();
    }
    return QStringLiteral("read");
}

// A device that fails on its first read, as a disk that goes away does.
class FailingDevice : public QIODevice {
protected:
    qint64 readData(char*, qint64) override {
        // The last row of the table expects this text inside the reader's sentence, with its first
        // letter made small.
        setErrorString(QStringLiteral("Input/output error"));
        return -1;
    }
    // QIODevice declares this pure virtual, so the class can't be created without it. The test
    // opens the device for reading only.
    qint64 writeData(const char*, qint64) override { return -1; }
};

} // namespace

TEST(FileReadErrors, NameTheFileForEveryReader) {
    const QTemporaryDir dir;
    // The paths lie in a directory that QTemporaryDir removes with everything in it when the test
    // ends, so dir has to outlive every read below.
    const auto path = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    ASSERT_TRUE(QDir(dir.path()).mkdir("Drafts.txt"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("Book.xlsx"));
    // Nobody ever opens the pipe for writing, so a reader that opened it the ordinary way would
    // hang the test here instead of failing it.
    ASSERT_EQ(mkfifo(path("pipe.txt").toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(mkfifo(path("pipe.csv").toLocal8Bit().constData(), 0600), 0);
    // The target comes first and the link second. Nothing creates gone.txt, so the link exists
    // while the file behind it doesn't.
    ASSERT_TRUE(QFile::link(path("gone.txt"), path("dangling.txt")));
    // Captures the path by value, because the returned function runs in the loop below, long after
    // the parameter is gone.
    const auto document = [](QString p) { return [p] { DocumentReader::read(p, false); }; };
    // With a second argument the sentence must name that text instead of the file: export.xlsx is
    // what is missing, yet the row expects “Plan.numbers”.
    const auto workbook = [](QString p, std::optional<QString> shown = std::nullopt) {
        return [p, shown] { SpreadsheetReader::read(p, shown); };
    };
    struct Case {
        const char* name;
        std::function<void()> read;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"missing text", document(path("missing.txt")),
         u"Couldn’t open “missing.txt”: there is no such file."},
        {"missing Word", document(path("missing.docx")),
         u"Couldn’t open “missing.docx”: there is no such file."},
        {"missing PDF", document(path("scan.pdf")),
         u"Couldn’t open “scan.pdf”: there is no such file."},
        {"a link to nothing", document(path("dangling.txt")),
         u"Couldn’t open “dangling.txt”: there is no such file."},
        {"a folder named like a document", document(path("Drafts.txt")),
         u"Couldn’t open “Drafts.txt”: it is a folder, not a file."},
        {"a pipe named like a document", document(path("pipe.txt")),
         u"Couldn’t open “pipe.txt”: it isn’t an ordinary file."},
        {"missing CSV", workbook(path("missing.csv")),
         u"Couldn’t open “missing.csv”: there is no such file."},
        {"missing workbook", workbook(path("gone.xlsx")),
         u"Couldn’t open “gone.xlsx”: there is no such file."},
        {"a folder named like a workbook", workbook(path("Book.xlsx")),
         u"Couldn’t open “Book.xlsx”: it is a folder, not a file."},
        {"a pipe named like a CSV", workbook(path("pipe.csv")),
         u"Couldn’t open “pipe.csv”: it isn’t an ordinary file."},
        {"an export named as its Numbers document",
         workbook(path("export.xlsx"), QStringLiteral("Plan.numbers")),
         u"Couldn’t open “Plan.numbers”: there is no such file."},
        {"a read that fails part way",
         [] {
             FailingDevice device;
             // QIODevice refuses to read while closed and wouldn't reach readData, so the device's
             // own error would never arise.
             device.open(QIODevice::ReadOnly);
             PlainText::read(device, QStringLiteral("notes.txt"));
         },
         u"Couldn’t read “notes.txt”: input/output error."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(c.read), QString::fromUtf16(c.expected)) << c.name;

    // Root reads everything, so the permission row means something only for
    // an ordinary user.
    if (geteuid() != 0) {
        QFile secret(path("secret.txt"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.close();
        // Mode 0 takes away the owner's right to read as well. The directory can still be cleaned
        // up, since removing a file needs rights on its directory only.
        ASSERT_EQ(chmod(path("secret.txt").toLocal8Bit().constData(), 0), 0);
        EXPECT_EQ(failure(document(path("secret.txt"))),
                  QString::fromUtf16(
                      u"Couldn’t open “secret.txt”: you don’t have permission to read it."));
    }
}

TEST(FileReadErrors, ThePlatformsSentenceReadsOnAfterTheColon) {
    const std::pair<const char*, const char*> cases[] = {
        {"No such device.", "no such device"},
        {"Input/output error", "input/output error"},
        {"I/O error", "I/O error"},
        {"  ", "the system gave no reason"},
    };
    for (const auto& [platform, clause] : cases)
        EXPECT_EQ(FileReadError::clause(QString::fromUtf8(platform)), QString::fromUtf8(clause))
            << platform;
}
