#include "files/DocumentReader.h"
#include "files/SpreadsheetReader.h"

#include <QFile>
#include <QMimeDatabase>
#include <QSettings>
#include <gtest/gtest.h>

using namespace vellumet;

namespace {

// The MimeType= list of the desktop entry.
QStringList desktopMimeTypes() {
    QFile file(VELLUMET_DESKTOP_FILE);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("MimeType="))
            return QString::fromUtf8(line.mid(9)).split(';', Qt::SkipEmptyParts);
    return {};
}

TEST(DesktopEntry, OffersTheApplicationForEveryTypeTheReadersRead) {
    const QStringList listed = desktopMimeTypes();
    ASSERT_FALSE(listed.isEmpty());
    // Extensions the spreadsheet reader knows only to refuse: Numbers files
    // need Numbers, which this platform does not have, and the older Excel
    // format is not read.
    const QSet<QString> refused{"numbers", "xls"};
    QSet<QString> extensions = DocumentReader::extensions();
    extensions.unite(SpreadsheetReader::extensions()).subtract(refused);

    const QMimeDatabase mime;
    QSet<QString> offered;
    for (const QString& extension : extensions) {
        const QMimeType type =
            mime.mimeTypeForFile("file." + extension, QMimeDatabase::MatchExtension);
        // An extension the desktop has no type for cannot be offered.
        if (type.isDefault())
            continue;
        offered.insert(type.name());
        EXPECT_TRUE(listed.contains(type.name()))
            << extension.toStdString() << " is " << type.name().toStdString();
    }
    for (const QString& type : listed)
        EXPECT_TRUE(offered.contains(type)) << type.toStdString() << " is read by no reader";
}

} // namespace
