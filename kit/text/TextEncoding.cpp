/*
 * Turns raw bytes into UTF-16 text and settles their encoding on the way. decodeText takes a
 * byte-order mark at its word; without one it tries strict UTF-8, then a lenient decoding whose
 * tally encodingOf weighs. The lenient result is kept, so it can still be returned when the
 * Windows-1252 conversion gives nothing. No state outlives a call: even the ICU converter is
 * opened and closed each time.
 */
#include "text/TextEncoding.h"

#include "text/Text.h"

#include <QChar>
#include <limits>
#include <memory>
#include <unicode/ucnv.h>

namespace vellumet::text {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kByteOrderMarkUnit = 0xFEFF;

} // namespace

std::optional<ByteOrderMark> byteOrderMark(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return ByteOrderMark{.encoding = TextEncoding::utf8, .length = 3};
    if (bytes.startsWith("\xFF\xFE"))
        return ByteOrderMark{.encoding = TextEncoding::utf16LittleEndian, .length = 2};
    if (bytes.startsWith("\xFE\xFF"))
        return ByteOrderMark{.encoding = TextEncoding::utf16BigEndian, .length = 2};
    return std::nullopt;
}

// A tie goes to Windows-1252: 3 sequences against 1 stray give UTF-8, 1 against 1 does not. Pure
// ASCII tallies 0 and 0, and only the second test makes it UTF-8.
TextEncoding encodingOf(const UTF8Tally& tally) {
    // Text in a single-byte code page seldom pairs its accented letters up
    // as UTF-8 by chance; UTF-8 with a stray byte has far more sequences
    // than strays.
    return tally.multiByte > tally.illFormed || tally.illFormed == 0 ? TextEncoding::utf8
                                                                     : TextEncoding::windows1252;
}

std::optional<QString> windows1252String(QByteArrayView bytes) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
        ucnv_open("windows-1252", &status), &ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    // With the stop callback an unmappable byte fails the conversion instead of being substituted.
    // A failure here needs no check of its own, as ICU calls do nothing once `status` holds an
    // error.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    // ICU counts in int32_t; excluding the maximum itself leaves room for the extra unit below.
    if (bytes.size() >= std::numeric_limits<int32_t>::max())
        return std::nullopt;
    // A single-byte code page: one UTF-16 unit per byte, and room for the
    // terminator ICU writes.
    QString text(bytes.size() + 1, Qt::Uninitialized);
    const int32_t length =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                      bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(length);
    return text;
}

QString utf16String(QByteArrayView bytes, TextEncoding order) {
    const bool littleEndian = order == TextEncoding::utf16LittleEndian;
    // Needs i + 1 within `bytes`. Little-endian 41 00 gives lo 0x41, hi 0x00, so U+0041.
    const auto unitAt = [&](qsizetype i) {
        const auto lo = uchar(bytes[littleEndian ? i : i + 1]);
        const auto hi = uchar(bytes[littleEndian ? i + 1 : i]);
        return char16_t(lo | (hi << 8));
    };
    const qsizetype units = bytes.size() / 2;
    // Five bytes make two units and one slot for the odd byte's replacement.
    QString text(units + bytes.size() % 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype n = 0;
    for (qsizetype u = 0; u < units; ++u) {
        const char16_t c = unitAt(2 * u);
        if (QChar::isHighSurrogate(c) && u + 1 < units &&
            QChar::isLowSurrogate(unitAt(2 * (u + 1)))) {
            out[n++] = c;
            // Advancing `u` here keeps the low half from being read again as a lone surrogate.
            out[n++] = unitAt(2 * ++u);
        } else {
            out[n++] = QChar::isSurrogate(c) ? kReplacement : c;
        }
    }
    if (bytes.size() % 2)
        out[n++] = kReplacement;
    text.truncate(n);
    return text;
}

QString decodeText(QByteArrayView bytes) {
    if (const std::optional<ByteOrderMark> mark = byteOrderMark(bytes)) {
        if (mark->encoding == TextEncoding::utf8)
            return utf8String(bytes.sliced(mark->length));
        // The mark is decoded too, so the loop below removes it with any repeats: FF FE FF FE 41
        // 00 becomes "A".
        QString text = utf16String(bytes, mark->encoding);
        qsizetype marks = 0;
        while (marks < text.size() && text[marks] == QChar(kByteOrderMarkUnit))
            ++marks;
        return text.remove(0, marks);
    }
    // Qt's validator and decoder agree with the lenient decoder on valid
    // bytes and are several times faster on a large file.
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    // Only ill-formed bytes get here, so `illFormed` is at least 1. 63 61 66 E9 tallies 0 against
    // 1 and is read as "café" in Windows-1252.
    UTF8Tally tally;
    QString asUTF8 = utf8String(bytes, tally);
    if (encodingOf(tally) == TextEncoding::utf8)
        return asUTF8;
    if (std::optional<QString> windows = windows1252String(bytes))
        return *std::move(windows);
    return asUTF8;
}

} // namespace vellumet::text
