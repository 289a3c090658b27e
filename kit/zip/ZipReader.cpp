#include "zip/ZipReader.h"

#include "base/Quoted.h"
#include "text/Text.h"
#include "zip/CRC32.h"
#include "zip/ZipFormat.h"
#include "zip/ZipLimits.h"

#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <zlib.h>

namespace vellumet::ZipReader {

namespace {

using namespace ZipFormat;

// Callers check the range before reading.
const uchar* at(QByteArrayView a, quint64 p) {
    return reinterpret_cast<const uchar*>(a.data()) + p;
}
quint16 u16(QByteArrayView a, quint64 p) {
    const uchar* d = at(a, p);
    return quint16(d[0] | d[1] << 8);
}
quint32 u32(QByteArrayView a, quint64 p) {
    const uchar* d = at(a, p);
    return quint32(d[0]) | quint32(d[1]) << 8 | quint32(d[2]) << 16 | quint32(d[3]) << 24;
}
quint64 u64(QByteArrayView a, quint64 p) {
    return quint64(u32(a, p)) | quint64(u32(a, p + 4)) << 32;
}

Failure notZip() {
    return Failure(QStringLiteral("It isn’t a zip archive."));
}
Failure zip64Damaged() {
    return Failure(QStringLiteral("The file’s ZIP64 record is damaged."));
}
Failure directoryCutOff() {
    return Failure(QStringLiteral("The file is damaged (its directory is cut off)."));
}
Failure directoryDamaged() {
    return Failure(QStringLiteral("The file’s directory is damaged."));
}
Failure entryDamaged(const QString& path) {
    return Failure(quoted(path) + QStringLiteral(" is damaged."));
}
Failure unknownMethod(const QString& path) {
    return Failure(quoted(path) +
                   QStringLiteral(" uses a kind of compression that can’t be read."));
}
Failure checkFailed(const QString& path) {
    return Failure(quoted(path) + QStringLiteral(" didn’t check out (the file may be damaged)."));
}
QString unpacksToMore(const QString& path, quint64 budget) {
    return quoted(path) + QStringLiteral(" can’t be read: the file unpacks to more than ") +
           QString::number(budget / (1024 * 1024)) + QStringLiteral(" MB.");
}
Failure overBudget(const QString& path) {
    return Failure(unpacksToMore(path, ZipLimits::packageBudget));
}
StreamBudgetSpent overStreamBudget(const QString& path) {
    return StreamBudgetSpent(unpacksToMore(path, ZipLimits::streamBudget));
}

QString decodeName(QByteArrayView bytes, quint16 flags) {
    // Without the UTF-8 flag, names are Latin-1 rather than code page 437;
    // Latin-1 maps every byte, so it cannot fail.
    if (flags & utf8NameFlag)
        return text::utf8String(bytes);
    return QString::fromLatin1(bytes);
}

// Inflates a raw DEFLATE stream one piece at a time, into buffers the
// caller gives.
class PieceInflater {
public:
    enum class Status { more, ended, failed };

    explicit PieceInflater(QByteArrayView in)
        : nextIn_(reinterpret_cast<const uchar*>(in.data())), inLeft_(quint64(in.size())) {
        started_ = inflateInit2(&zs_, -MAX_WBITS) == Z_OK;
    }
    ~PieceInflater() {
        if (started_)
            inflateEnd(&zs_);
    }
    PieceInflater(const PieceInflater&) = delete;
    PieceInflater& operator=(const PieceInflater&) = delete;

    // Fills `out` with up to `capacity` bytes, `produced` of them; failed
    // when the stream is damaged or stops short of its end.
    Status next(uchar* out, qsizetype capacity, qsizetype& produced) {
        produced = 0;
        if (!started_)
            return Status::failed;
        if (zs_.avail_in == 0 && inLeft_ > 0) {
            const quint64 chunk = std::min<quint64>(inLeft_, UINT_MAX);
            zs_.next_in = const_cast<uchar*>(nextIn_);
            zs_.avail_in = uInt(chunk);
            nextIn_ += chunk;
            inLeft_ -= chunk;
        }
        zs_.next_out = out;
        zs_.avail_out = uInt(capacity);
        const int status = inflate(&zs_, Z_NO_FLUSH);
        produced = capacity - qsizetype(zs_.avail_out);
        if (status == Z_STREAM_END)
            return Status::ended;
        return status == Z_OK ? Status::more : Status::failed;
    }

private:
    z_stream zs_{};
    bool started_ = false;
    const uchar* nextIn_;
    quint64 inLeft_;
};

// Inflates a raw DEFLATE stream whose contents must be `size` bytes (at
// least 1). The output grows as the decoder writes, never past `size`; a
// stream that fails, stops short of its end or goes on past `size` gives
// what was written before the fault, or nothing, so the length or CRC check
// refuses it.
QByteArray inflateRaw(QByteArrayView in, quint64 size) {
    PieceInflater inflater(in);
    quint64 capacity =
        std::min(size, std::max(std::min(quint64(in.size()), size) * ZipLimits::inflateStartRatio,
                                ZipLimits::inflateStartMinimum));
    QByteArray out(qsizetype(capacity), Qt::Uninitialized);
    quint64 produced = 0;
    while (true) {
        if (produced == capacity) {
            if (capacity == size)
                break;
            capacity = std::min(size, capacity * 2);
            out.resize(qsizetype(capacity));
        }
        qsizetype made = 0;
        const PieceInflater::Status status =
            inflater.next(reinterpret_cast<uchar*>(out.data()) + produced,
                          qsizetype(std::min<quint64>(capacity - produced, UINT_MAX)), made);
        produced += quint64(made);
        if (status == PieceInflater::Status::ended) {
            out.truncate(qsizetype(produced));
            return out;
        }
        if (status == PieceInflater::Status::failed)
            return {};
    }

    // The declared size is reached: the stream must end here, without
    // one more byte.
    while (true) {
        uchar spare = 0;
        qsizetype made = 0;
        const PieceInflater::Status status = inflater.next(&spare, 1, made);
        if (made > 0)
            return {};
        if (status == PieceInflater::Status::ended)
            return out;
        if (status == PieceInflater::Status::failed)
            return {};
    }
}

// Inflates a raw DEFLATE stream into one fixed piece at a time, handing each
// to `hand`. False when the stream fails or stops short of its end.
template <typename Hand> bool inflatePieces(QByteArrayView in, Hand hand) {
    PieceInflater inflater(in);
    const std::unique_ptr<uchar[]> piece(new uchar[size_t(ZipLimits::streamPiece)]);
    while (true) {
        qsizetype produced = 0;
        const PieceInflater::Status status =
            inflater.next(piece.get(), ZipLimits::streamPiece, produced);
        if (produced > 0)
            hand(QByteArrayView(piece.get(), produced));
        if (status != PieceInflater::Status::more)
            return status == PieceInflater::Status::ended;
    }
}

// The length and CRC-32 of an entry's pieces, taken as they are made: a
// piece past the declared size fails at once, the rest at the end.
class PieceCheck {
public:
    explicit PieceCheck(const Entry& entry) : entry_(entry) {}

    void add(QByteArrayView piece) {
        produced_ += quint64(piece.size());
        if (produced_ > entry_.size)
            throw checkFailed(entry_.path);
        crc32Update(piece, crc_);
    }
    // `complete`: the stream reached its end.
    void finish(bool complete) const {
        if (!complete || produced_ != entry_.size || crc_ != entry_.crc32)
            throw checkFailed(entry_.path);
    }

private:
    const Entry& entry_;
    quint64 produced_ = 0;
    quint32 crc_ = 0;
};

// The pieces of one entry inflated and checked on a second thread, at most
// ZipLimits::piecesAhead ahead of the thread that hands them to the sink, so
// that a parser fed by the sink spends no time inflating. The pieces, the
// failures and their order are those of inflating on the sink's thread: a
// failure comes out after the pieces inflated before it.
class PiecesAhead {
public:
    PiecesAhead(const Entry& entry, QByteArrayView stored, const Sink& look)
        : entry_(entry), stored_(stored), look_(look) {
        for (Slot& slot : slots_)
            slot.bytes.reset(new uchar[size_t(ZipLimits::streamPiece)]);
        worker_ = std::thread([this] { produce(); });
    }
    ~PiecesAhead() {
        {
            const std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    PiecesAhead(const PiecesAhead&) = delete;
    PiecesAhead& operator=(const PiecesAhead&) = delete;

    // Hands every piece to `sink` in order, then throws the failure the
    // inflating met, if any.
    void deliver(const Sink& sink) {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return filled_ > taken_ || finished_; });
            if (filled_ == taken_) {
                if (failure_)
                    std::rethrow_exception(failure_);
                return;
            }
            const Slot& slot = slots_[taken_ % slots_.size()];
            lock.unlock();
            sink(QByteArrayView(slot.bytes.get(), slot.size));
            lock.lock();
            ++taken_;
            changed_.notify_all();
        }
    }

private:
    struct Slot {
        std::unique_ptr<uchar[]> bytes;
        qsizetype size = 0;
    };
    // Thrown on the worker when the sink's side has stopped taking pieces.
    struct Cancelled {};

    void produce() {
        std::exception_ptr failure;
        try {
            PieceInflater inflater(stored_);
            PieceCheck check(entry_);
            while (true) {
                Slot& slot = freeSlot();
                qsizetype size = 0;
                const PieceInflater::Status status =
                    inflater.next(slot.bytes.get(), ZipLimits::streamPiece, size);
                if (size > 0) {
                    const QByteArrayView piece(slot.bytes.get(), size);
                    check.add(piece);
                    if (look_)
                        look_(piece);
                    slot.size = size;
                    publish();
                }
                if (status != PieceInflater::Status::more) {
                    check.finish(status == PieceInflater::Status::ended);
                    break;
                }
            }
        } catch (const Cancelled&) {
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            failure_ = failure;
            finished_ = true;
        }
        changed_.notify_all();
    }

    Slot& freeSlot() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return cancelled_ || filled_ - taken_ < slots_.size(); });
        if (cancelled_)
            throw Cancelled();
        return slots_[filled_ % slots_.size()];
    }
    void publish() {
        {
            const std::lock_guard lock(mutex_);
            ++filled_;
        }
        changed_.notify_all();
    }

    const Entry& entry_;
    const QByteArrayView stored_;
    const Sink& look_;
    std::array<Slot, ZipLimits::piecesAhead> slots_;

    std::mutex mutex_;
    std::condition_variable changed_;
    size_t filled_ = 0; // pieces inflated so far
    size_t taken_ = 0;  // pieces the sink has had
    bool finished_ = false;
    bool cancelled_ = false;
    std::exception_ptr failure_;

    std::thread worker_; // last: started once the rest exists
};

// The first entry whose path `matches`.
template <typename Matches> const Entry* findFirst(const QList<Entry>& list, Matches matches) {
    for (const Entry& entry : list)
        if (matches(entry.path))
            return &entry;
    return nullptr;
}

QString caseFoldKey(const QString& s) {
    return text::canonical(text::lowercased(s));
}

} // namespace

bool Budget::spend(quint64 bytes) {
    quint64 left = left_.load();
    do {
        if (bytes > left)
            return false;
    } while (!left_.compare_exchange_weak(left, left - bytes));
    return true;
}

QList<Entry> entries(QByteArrayView archive) {
    const quint64 length = quint64(archive.size());

    // The end record: the last signature within the window where it can be.
    const qsizetype windowStart =
        archive.size() - std::min(archive.size(), ZipLimits::endRecordSearchWindow);
    const qsizetype found =
        archive.sliced(windowStart).lastIndexOf(QByteArrayView("PK\x05\x06", 4)); // 0x06054B50
    if (found < 0)
        throw notZip();
    const quint64 end = quint64(windowStart + found);
    if (length - end < endRecordLength)
        throw notZip();

    quint64 total = u16(archive, end + 10);
    quint64 directorySize = u32(archive, end + 12);
    quint64 directoryOffset = u32(archive, end + 16);

    if (end >= zip64LocatorLength &&
        (total == 0xFFFF || directorySize == zip64Marker || directoryOffset == zip64Marker)) {
        const quint64 locator = end - zip64LocatorLength;
        if (u32(archive, locator) == zip64LocatorSignature) {
            const quint64 record = u64(archive, locator + 8);
            if (length == 0 || record >= length || length - record < zip64EndLength ||
                u32(archive, record) != zip64EndSignature)
                throw zip64Damaged();
            total = u64(archive, record + 32);
            directorySize = u64(archive, record + 40);
            directoryOffset = u64(archive, record + 48);
        }
    }

    if (directoryOffset > length || directorySize > length ||
        directorySize > length - directoryOffset)
        throw directoryCutOff();
    if (total == 0)
        return {};
    const quint64 directoryEnd = directoryOffset + directorySize;

    // Nothing is reserved by the announced count: each header takes at least
    // 46 bytes of the directory, so the loop ends when the bytes do.
    auto budget = std::make_shared<Budget>(ZipLimits::packageBudget);
    auto streamBudget = std::make_shared<Budget>(ZipLimits::streamBudget);
    QList<Entry> list;
    quint64 p = directoryOffset;
    for (quint64 i = 0; i < total; ++i) {
        if (p > directoryEnd || directoryEnd - p < centralHeaderLength ||
            u32(archive, p) != centralSignature)
            throw directoryDamaged();
        const quint16 flags = u16(archive, p + 8);
        Entry entry;
        entry.method = u16(archive, p + 10);
        entry.crc32 = u32(archive, p + 16);
        entry.compressedSize = u32(archive, p + 20);
        entry.size = u32(archive, p + 24);
        const quint64 nameLength = u16(archive, p + 28);
        const quint64 extraLength = u16(archive, p + 30);
        const quint64 commentLength = u16(archive, p + 32);
        entry.headerOffset = u32(archive, p + 42);

        const quint64 name = p + centralHeaderLength;
        if (directoryEnd - name < nameLength + extraLength)
            throw directoryDamaged();
        entry.path = decodeName(archive.sliced(qsizetype(name), qsizetype(nameLength)), flags);

        const quint64 extraEnd = name + nameLength + extraLength;
        quint64 block = name + nameLength;
        while (block <= extraEnd && extraEnd - block >= 4) {
            if (u16(archive, block) == zip64ExtraId) {
                // Values stand only for fields marked in the header, in this
                // order; one that finds no room keeps its marker.
                quint64 value = block + 4;
                for (quint64* field : {&entry.size, &entry.compressedSize, &entry.headerOffset}) {
                    if (*field == zip64Marker && extraEnd - value >= 8) {
                        *field = u64(archive, value);
                        value += 8;
                    }
                }
            }
            block += 4 + quint64(u16(archive, block + 2));
        }

        entry.budget = budget;
        entry.streamBudget = streamBudget;
        list.append(std::move(entry));
        p = extraEnd + commentLength;
    }
    return list;
}

std::optional<QByteArray> read(const QString& path, QByteArrayView archive) {
    return read(path, archive, entries(archive));
}

const Entry* find(const QString& path, const QList<Entry>& list) {
    const Entry* entry = findFirst(
        list, [&](const QString& candidate) { return text::canonicallyEqual(candidate, path); });
    if (!entry) {
        const QString key = caseFoldKey(path);
        entry = findFirst(list,
                          [&](const QString& candidate) { return caseFoldKey(candidate) == key; });
    }
    return entry;
}

std::optional<QByteArray> read(const QString& path, QByteArrayView archive,
                               const QList<Entry>& list) {
    const Entry* entry = find(path, list);
    if (!entry)
        return std::nullopt;
    return extract(*entry, archive);
}

QByteArrayView storedBytes(const Entry& entry, QByteArrayView archive) {
    const quint64 length = quint64(archive.size());
    const quint64 header = entry.headerOffset;
    if (length == 0 || header >= length || length - header < localHeaderLength ||
        u32(archive, header) != localSignature)
        throw entryDamaged(entry.path);
    // The local header's own lengths place the data, not the directory's.
    const quint64 start =
        header + localHeaderLength + u16(archive, header + 26) + u16(archive, header + 28);
    if (start > length || entry.compressedSize > length - start)
        throw entryDamaged(entry.path);
    return archive.sliced(qsizetype(start), qsizetype(entry.compressedSize));
}

QByteArray extract(const Entry& entry, QByteArrayView archive) {
    const QByteArrayView stored = storedBytes(entry, archive);
    if (entry.size > ZipLimits::maxEntrySize)
        throw entryDamaged(entry.path);

    QByteArray contents;
    switch (entry.method) {
    case methodStored:
        // The length check below would refuse it too, but only after a copy.
        if (entry.compressedSize != entry.size)
            throw checkFailed(entry.path);
        if (entry.budget && !entry.budget->spend(entry.size))
            throw overBudget(entry.path);
        contents = stored.toByteArray();
        break;
    case methodDeflate:
        if (entry.size == 0)
            break;
        if (stored.isEmpty())
            throw entryDamaged(entry.path);
        // size > compressedSize * ratio, without overflow.
        if ((entry.size - 1) / ZipLimits::maxDeflateRatio >= entry.compressedSize)
            throw entryDamaged(entry.path);
        if (entry.budget && !entry.budget->spend(entry.size))
            throw overBudget(entry.path);
        contents = inflateRaw(stored, entry.size);
        break;
    default:
        throw unknownMethod(entry.path);
    }

    if (quint64(contents.size()) != entry.size)
        throw checkFailed(entry.path);
    quint32 crc = 0;
    crc32Update(contents, crc);
    if (crc != entry.crc32)
        throw checkFailed(entry.path);
    return contents;
}

void stream(const Entry& entry, QByteArrayView archive, const Sink& sink, const Sink& look) {
    const QByteArrayView stored = storedBytes(entry, archive);
    switch (entry.method) {
    case methodStored:
        if (entry.compressedSize != entry.size)
            throw checkFailed(entry.path);
        break;
    case methodDeflate:
        if (entry.size > 0 && stored.isEmpty())
            throw entryDamaged(entry.path);
        if (entry.size > 0 && (entry.size - 1) / ZipLimits::maxDeflateRatio >= entry.compressedSize)
            throw entryDamaged(entry.path);
        break;
    default:
        throw unknownMethod(entry.path);
    }
    if (entry.streamBudget && !entry.streamBudget->spend(entry.size))
        throw overStreamBudget(entry.path);

    PieceCheck check(entry);
    auto hand = [&](QByteArrayView piece) {
        check.add(piece);
        if (look)
            look(piece);
        sink(piece);
    };
    bool complete = true;
    if (entry.method == methodStored) {
        for (qsizetype at = 0; at < stored.size(); at += ZipLimits::streamPiece)
            hand(stored.sliced(at, std::min(ZipLimits::streamPiece, stored.size() - at)));
    } else if (entry.size > 0) {
        // A process out of threads still reads, on this one.
        std::optional<PiecesAhead> ahead;
        if (entry.size >= ZipLimits::streamAheadMinimum) {
            try {
                ahead.emplace(entry, stored, look);
            } catch (const std::system_error&) {
            }
        }
        if (ahead) {
            ahead->deliver(sink);
            return;
        }
        complete = inflatePieces(stored, hand);
    }
    check.finish(complete);
}

} // namespace vellumet::ZipReader
