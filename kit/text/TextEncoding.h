#pragma once

// Which encoding the bytes of a text file are in, one decision for the
// readers of plain and of delimited text, and the decoders that go with it.
// A byte-order mark decides first (UTF-8, UTF-16 of either order). Without
// one the bytes are UTF-8 when they are well-formed, or when well-formed
// sequences beyond ASCII outnumber the ill-formed ones (a UTF-8 file with a
// few stray bytes, each shown as U+FFFD); otherwise they are Windows-1252,
// what older editors saved in. Nothing here fails: every byte decodes to
// something. Pure and thread-safe; returned texts are the caller's own.

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace vellumet::text {

enum class TextEncoding { utf8, utf16LittleEndian, utf16BigEndian, windows1252 };

// A byte-order mark: the encoding it names and its length in bytes.
struct ByteOrderMark {
    TextEncoding encoding = TextEncoding::utf8;
    qsizetype length = 0;
};
// The longest mark: how many bytes byteOrderMark needs to see.
inline constexpr qsizetype kLongestByteOrderMark = 3;
// The mark `bytes` begin with: EF BB BF, FF FE or FE FF; none otherwise.
std::optional<ByteOrderMark> byteOrderMark(QByteArrayView bytes);

// What a lenient UTF-8 decoding met besides ASCII: well-formed sequences of
// more than one byte, and maximal ill-formed subsequences (one U+FFFD each).
struct UTF8Tally {
    qsizetype multiByte = 0;
    qsizetype illFormed = 0;
};
// Lenient UTF-8, as utf8String, adding what it met to `tally`.
QString utf8String(QByteArrayView bytes, UTF8Tally& tally);

// The encoding of bytes without a byte-order mark, from the tally of all of
// them decoded as UTF-8.
TextEncoding encodingOf(const UTF8Tally& tally);

// Windows-1252 through ICU, whose table gives the five undefined bytes as C1
// controls: one unit per byte. None only when ICU has no converter for it.
std::optional<QString> windows1252String(QByteArrayView bytes);

// UTF-16 of the given order (`utf16LittleEndian` or `utf16BigEndian`), a
// byte-order mark among the bytes kept as U+FEFF. A lone surrogate and an
// odd last byte each become one U+FFFD.
QString utf16String(QByteArrayView bytes, TextEncoding order);

// The bytes of a whole file as text: after a UTF-8 mark, lenient UTF-8;
// after a UTF-16 mark, UTF-16 of its order without every leading U+FEFF;
// otherwise the encoding encodingOf finds.
QString decodeText(QByteArrayView bytes);

} // namespace vellumet::text
