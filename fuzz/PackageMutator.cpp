// A mutator for the Word and Excel readers' targets that knows packages: most of the
// time it unpacks the input, changes one part (or the list of parts) and
// packs it again with the system's own writer, so the changes reach the XML
// behind the checksums. The rest of the time it changes the package's bytes,
// so the container is fuzzed too.

#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <utility>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

using Files = QList<std::pair<QString, QByteArray>>;

// Parts larger than this are not unpacked for mutation: each mutation would
// cost their inflation.
constexpr quint64 kLargestMutatedPart = 1 << 20;

// The parts a renamed or copied part may become: those the target's reader
// looks for, and one in other case.
const QList<QString>& partNames() {
    static const QList<QString> word = {
        QStringLiteral("word/document.xml"), QStringLiteral("word/header1.xml"),
        QStringLiteral("word/footer1.xml"),  QStringLiteral("word/header10.xml"),
        QStringLiteral("docProps/app.xml"),  QStringLiteral("WORD/Document.XML"),
    };
    static const QList<QString> excel = {
        QStringLiteral("xl/workbook.xml"),          QStringLiteral("xl/_rels/workbook.xml.rels"),
        QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/sheet2.xml"),
        QStringLiteral("xl/sharedStrings.xml"),     QStringLiteral("xl/styles.xml"),
        QStringLiteral("XL/Worksheets/Sheet1.XML"),
    };
    return std::string_view(VELLUMET_FUZZ_TARGET) == "xlsx" ? excel : word;
}

std::optional<Files> unpack(QByteArrayView package) {
    try {
        Files files;
        for (const vellumet::ZipReader::Entry& e : vellumet::ZipReader::entries(package)) {
            if (e.size > kLargestMutatedPart)
                return std::nullopt;
            files.append({e.path, vellumet::ZipReader::extract(e, package)});
        }
        return files;
    } catch (const vellumet::ZipReader::Failure&) {
        return std::nullopt;
    }
}

void mutateBytes(QByteArray& bytes, std::size_t maxSize) {
    const std::size_t size = std::size_t(bytes.size());
    bytes.resize(qsizetype(std::max(maxSize, size)));
    bytes.resize(qsizetype(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(bytes.data()), size,
                                            size_t(bytes.size()))));
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
    std::minstd_rand random(seed);
    std::optional<Files> files;
    if (random() % 4 != 0)
        files = unpack(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!files || files->isEmpty())
        return LLVMFuzzerMutate(data, size, maxSize);

    const qsizetype pick = qsizetype(random() % quint64(files->size()));
    switch (random() % 8) {
    case 0: // rename a part, to one the reader looks for or by a byte mutation
        if (random() % 2 == 0) {
            (*files)[pick].first = partNames()[qsizetype(random() % quint64(partNames().size()))];
        } else {
            QByteArray name = (*files)[pick].first.toUtf8();
            mutateBytes(name, std::size_t(name.size()) + 16);
            (*files)[pick].first = QString::fromUtf8(name);
        }
        break;
    case 1: // copy a part under a new name, or drop one
        if (random() % 2 == 0)
            files->append({partNames()[qsizetype(random() % quint64(partNames().size()))],
                           (*files)[pick].second});
        else
            files->removeAt(pick);
        break;
    default:
        mutateBytes((*files)[pick].second, std::size_t((*files)[pick].second.size()) * 2 + 64);
        break;
    }

    const QByteArray package = vellumet::ZipWriter::archive(*files);
    if (std::size_t(package.size()) > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, package.constData(), std::size_t(package.size()));
    return std::size_t(package.size());
}
