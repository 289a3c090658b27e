/*
 * Wraps the recognizer so that a question asked before is answered from a file instead of being
 * recognized again. The image and the settings of the requests are hashed into a file name; a hit
 * fills the requests from that file, a miss runs the recognizer and stores what it left in them.
 * The files carry no field names or layout version, so saving and loading must handle the same
 * fields in the same order, and a changed layout needs an emptied folder.
 */
#include "RecognitionCache.h"

#include "text/Text.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHash>
#include <memory>

namespace vellumet::bench {

namespace {

using namespace OCRKit;

// The two operators must keep the same field order, since hashing and the stored files both go
// through them.
QDataStream& operator<<(QDataStream& s, const Rect& r) {
    return s << r.x << r.y << r.width << r.height;
}
QDataStream& operator>>(QDataStream& s, Rect& r) {
    return s >> r.x >> r.y >> r.width >> r.height;
}

// The flag goes in before the value, so an absent setting and a present one equal to its default
// give different keys: an absent bool adds one zero byte, a present false adds a one and then a
// zero.
template <class T> void addOptional(QCryptographicHash& h, const std::optional<T>& v) {
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s << v.has_value();
    if (v)
        s << *v;
    h.addData(b);
}

// Results are not part of the key, only what determines them: pixels, orientation and each
// request's settings in order. A setting added to a request must be added here too, or two
// different questions would share one file.
QString keyOf(const ImageRequestHandler& handler, const std::vector<OCRRequest>& requests) {
    QCryptographicHash h(QCryptographicHash::Sha1);
    const QImage& img = handler.image;
    QByteArray head;
    QDataStream s(&head, QIODevice::WriteOnly);
    s << img.width() << img.height() << int(img.format()) << quint32(handler.orientation);
    h.addData(head);
    // Rounds the row up to whole bytes and leaves out the padding at the end of a scan line, whose
    // content is not part of the picture. A row of 10 pixels at 24 bits gives 30 bytes of a
    // 32-byte line; at 1 bit it gives 2.
    const qsizetype rowBytes = (qsizetype(img.width()) * img.depth() + 7) / 8;
    for (int y = 0; y < img.height(); ++y)
        h.addData(QByteArrayView(reinterpret_cast<const char*>(img.constScanLine(y)), rowBytes));
    for (const OCRRequest& r : requests) {
        QByteArray b;
        QDataStream rs(&b, QIODevice::WriteOnly);
        // The kind of request is hashed even when it has no further settings, which also lets
        // loading rely on meeting the same kinds in the same order.
        rs << qint32(r.index());
        if (const auto* t = std::get_if<RecognizeTextRequest>(&r)) {
            rs << int(t->recognitionLevel) << t->usesLanguageCorrection << t->customWords
               << t->regionOfInterest;
            h.addData(b);
            addOptional(h, t->revision);
            addOptional(h, t->recognitionLanguages);
            addOptional(h, t->automaticallyDetectsLanguage);
            addOptional(h, t->minimumTextHeight);
        } else {
            h.addData(b);
        }
    }
    return QString::fromLatin1(h.result().toHex());
}

// The boxes of a reading's runs of characters that do not begin with white
// space: what a reader asks of it.
QHash<QPair<qsizetype, qsizetype>, Rect> runBoxes(const RecognizedText& t) {
    QHash<QPair<qsizetype, qsizetype>, Rect> out;
    if (!t.boundingBox)
        return out;
    const QList<qsizetype> bounds = text::characterBoundaries(t.string);
    for (const text::CharacterRun run : text::wordRuns(t.string, bounds)) {
        // A run whose box lookup throws is left out just like one without a box; after loading,
        // both answer with no box.
        try {
            if (const std::optional<Rect> b = t.boundingBox(bounds[run.first], bounds[run.end]))
                out.insert({bounds[run.first], bounds[run.end]}, *b);
        } catch (...) {
        }
    }
    return out;
}

void save(const QString& file, const std::vector<OCRRequest>& requests) {
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    for (const OCRRequest& r : requests) {
        if (const auto* t = std::get_if<RecognizeTextRequest>(&r)) {
            // The flag keeps a request without results apart from one with an empty list; without
            // results nothing else is written for it.
            s << t->results.has_value();
            if (!t->results)
                continue;
            s << qint32(t->results->size());
            for (const RecognizedTextObservation& o : *t->results) {
                s << o.boundingBox << qint32(o.block) << qint32(o.candidates.size());
                for (const RecognizedText& c : o.candidates) {
                    const auto boxes = runBoxes(c);
                    s << c.string << c.confidence << qint32(boxes.size());
                    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
                        s << qint64(it.key().first) << qint64(it.key().second) << it.value();
                }
            }
        } else if (const auto* d = std::get_if<DetectTextRectanglesRequest>(&r)) {
            s << d->results.has_value();
            if (d->results) {
                s << qint32(d->results->size());
                for (const Rect& x : *d->results)
                    s << x;
            }
        } else if (const auto* o = std::get_if<DetectTextOrientationRequest>(&r)) {
            s << o->results.has_value();
            if (o->results)
                s << qint32(*o->results);
        }
    }
    // The bytes go to a side file first, so a failed open or short write leaves the final name
    // untouched. The old file is removed beforehand because QFile's rename does not overwrite.
    QFile f(file + QStringLiteral(".part"));
    if (f.open(QIODevice::WriteOnly) && f.write(b) == b.size()) {
        f.close();
        QFile::remove(file);
        f.rename(file);
    }
}

void load(const QByteArray& bytes, std::vector<OCRRequest>& requests) {
    QDataStream s(bytes);
    for (OCRRequest& r : requests) {
        bool has = false;
        // Each kind's record starts with this flag, so it is read before the kind is looked at.
        // When it is false, the request's results stay as they were.
        s >> has;
        if (auto* t = std::get_if<RecognizeTextRequest>(&r)) {
            if (!has)
                continue;
            qint32 n = 0;
            s >> n;
            QList<RecognizedTextObservation> obs;
            for (qint32 i = 0; i < n; ++i) {
                RecognizedTextObservation o;
                qint32 block = 0, cands = 0;
                s >> o.boundingBox >> block >> cands;
                o.block = block;
                for (qint32 c = 0; c < cands; ++c) {
                    RecognizedText text;
                    qint32 boxes = 0;
                    s >> text.string >> text.confidence >> boxes;
                    // Shared ownership keeps the table alive after loading ends and lets copies of
                    // the text use one table.
                    auto table = std::make_shared<QHash<QPair<qsizetype, qsizetype>, Rect>>();
                    for (qint32 k = 0; k < boxes; ++k) {
                        qint64 a = 0, e = 0;
                        Rect box;
                        s >> a >> e >> box;
                        table->insert({a, e}, box);
                    }
                    // Answers only for the exact offsets stored: with runs 0 to 5 and 6 to 9 in
                    // the table, asking for 0 to 9 gives no box.
                    text.boundingBox = [table](qsizetype a, qsizetype e) -> std::optional<Rect> {
                        const auto it = table->constFind({a, e});
                        return it == table->cend() ? std::nullopt : std::optional<Rect>(*it);
                    };
                    o.candidates.append(text);
                }
                obs.append(o);
            }
            t->results = obs;
        } else if (auto* d = std::get_if<DetectTextRectanglesRequest>(&r)) {
            if (!has)
                continue;
            qint32 n = 0;
            s >> n;
            QList<Rect> boxes;
            for (qint32 i = 0; i < n; ++i) {
                Rect x;
                s >> x;
                boxes.append(x);
            }
            d->results = boxes;
        } else if (auto* o = std::get_if<DetectTextOrientationRequest>(&r)) {
            if (!has)
                continue;
            qint32 degrees = 0;
            s >> degrees;
            o->results = degrees;
        }
    }
}

} // namespace

// The folder is created once here and captured by value, so the returned function does not depend
// on the caller's string.
OCRReader::Perform cachedPerform(const QString& folder) {
    QDir().mkpath(folder);
    return [folder](const ImageRequestHandler& handler, std::vector<OCRRequest>& requests) {
        const QString file = folder + u'/' + keyOf(handler, requests);
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            load(f.readAll(), requests);
            return;
        }
        // Recognition fills the requests in place, so saving has to follow it. If it throws, no
        // file is written and the next call tries again.
        OCRReader::plainPerform(handler, requests);
        save(file, requests);
    };
}

} // namespace vellumet::bench
