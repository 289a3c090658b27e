#pragma once

// Reading ZIP archives held in memory: the central directory (with ZIP64)
// and single entries, stored or DEFLATE-compressed, checked by length and
// CRC-32, either whole or streamed piece by piece. Nothing here touches the
// file system; entry names are data.

#include "base/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vellumet::ZipReader {

// The unpacked bytes one listed package may still yield. Shared by every
// entry of one listing and spent before each extraction.
class Budget {
public:
    explicit Budget(quint64 bytes) : left_(bytes) {}
    // Takes `bytes` from the budget; false (and nothing taken) when fewer
    // are left.
    bool spend(quint64 bytes);
    quint64 left() const { return left_.load(); }

private:
    std::atomic<quint64> left_;
};

// One file of the central directory. Directories are not told apart from
// files.
struct Entry {
    QString path;       // the name as stored, e.g. "word/document.xml"
    quint16 method = 0; // 0 stored, 8 DEFLATE; others are refused on extraction
    quint64 compressedSize = 0;
    quint64 size = 0;         // uncompressed length
    quint32 crc32 = 0;        // of the uncompressed contents
    quint64 headerOffset = 0; // of the local header

    // The budgets of the listing the entry came from, for whole and for
    // streamed entries; none for an entry made by hand, which then has only
    // the per-entry caps.
    std::shared_ptr<Budget> budget;
    std::shared_ptr<Budget> streamBudget;

    // Compares the recorded fields; the budget is not part of the value.
    friend bool operator==(const Entry& a, const Entry& b) {
        return a.path == b.path && a.method == b.method && a.compressedSize == b.compressedSize &&
               a.size == b.size && a.crc32 == b.crc32 && a.headerOffset == b.headerOffset;
    }
};

// A read failure, carrying one sentence for the user.
class Failure : public MessageError {
public:
    using MessageError::MessageError;
};

// A streamed entry that the listing's streaming budget
// (ZipLimits::streamBudget) cannot pay for; its own outcome, so that a reader
// can tell it from damage.
class StreamBudgetSpent : public Failure {
public:
    using Failure::Failure;
};

// The entries of the central directory, in directory order. Throws Failure.
QList<Entry> entries(QByteArrayView archive);

// The contents of the entry with `path` (exact match first, canonical
// equivalence counting as equal; then ignoring case), or none when no entry
// has it. Callers that read several parts of one package list the entries
// once and pass the list, which also makes the reads share one budget.
// Throws Failure.
std::optional<QByteArray> read(const QString& path, QByteArrayView archive);
std::optional<QByteArray> read(const QString& path, QByteArrayView archive,
                               const QList<Entry>& entries);

// The entry with `path`, looked up as read() does, or null. It points into
// `entries`.
const Entry* find(const QString& path, const QList<Entry>& entries);

// The uncompressed contents of one entry. Throws Failure.
QByteArray extract(const Entry& entry, QByteArrayView archive);

// Receives a streamed entry piece by piece; a piece lives only during the call.
using Sink = std::function<void(QByteArrayView piece)>;

// Unpacks one entry into `sink` in pieces of at most ZipLimits::streamPiece
// bytes, allocating nothing in proportion to it: no cap on its size but the
// listing's streaming budget, which it spends in full before the first piece.
// The length and CRC-32 are checked at the end, after the pieces were handed
// over, with extract's sentences. Throws Failure, or StreamBudgetSpent; what
// the sink throws passes through and ends the stream. An entry of at least
// ZipLimits::streamAheadMinimum bytes is inflated and checked on a second
// thread a few pieces ahead; the sink is still called on the calling thread,
// with the same pieces, and a failure still comes out after the pieces
// before it.
//
// `look`, when given, sees each piece where it is made, just before the sink
// gets it: on the inflating thread for an entry inflated ahead, so that work
// on the bytes which needs no order with the sink's (a scan) is done there.
// It must not throw.
void stream(const Entry& entry, QByteArrayView archive, const Sink& sink, const Sink& look = {});

} // namespace vellumet::ZipReader
