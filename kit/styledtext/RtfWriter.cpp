#include "styledtext/RtfWriter.h"

#include "styledtext/TextDocument.h"

#include <QList>
#include <QtMath>

namespace vellumet::RtfWriter {

namespace {

// RTF measures spacing in twips and font sizes in half points.
constexpr double kTwipsPerPoint = 20;
constexpr double kHalfPointsPerPoint = 2;
// What a reader that cannot show a \uN character shows instead.
constexpr char kUnicodeFallback = '?';
// The character an unpaired surrogate is written as: it has no scalar.
constexpr char16_t kReplacementCharacter = 0xFFFD;

// Colours by their 8-bit components, numbered from 1 in order of first use;
// 0 is the reader's automatic colour.
class ColorTable {
public:
    int index(const Color& color) {
        const Key key{component(color.red), component(color.green), component(color.blue)};
        const qsizetype at = keys_.indexOf(key);
        if (at >= 0)
            return int(at) + 1;
        keys_.append(key);
        return int(keys_.size());
    }

    QByteArray rtf() const {
        QByteArray out("{\\colortbl;");
        for (const Key& k : keys_)
            out += "\\red" + QByteArray::number(k.red) + "\\green" + QByteArray::number(k.green) +
                   "\\blue" + QByteArray::number(k.blue) + ';';
        return out + '}';
    }

private:
    struct Key {
        int red, green, blue;
        friend bool operator==(const Key&, const Key&) = default;
    };

    static int component(double value) { return qBound(0, qRound(value * 255), 255); }

    QList<Key> keys_;
};

QByteArray number(double value) {
    return QByteArray::number(qMax(0, qRound(value)));
}

QByteArray paragraphFormat(const std::optional<ParagraphStyle>& style) {
    const ParagraphStyle s = style.value_or(ParagraphStyle{});
    return "\\pard\\sb" + number(s.spacingBefore * kTwipsPerPoint) + "\\sa" +
           number(s.spacingAfter * kTwipsPerPoint) + "\\li" + number(s.indent * kTwipsPerPoint);
}

// Character formatting from the defaults on, ending in the blank that
// delimits the last control word from the text.
QByteArray characterFormat(const TextAttributes& a, ColorTable& colors) {
    const Font font = a.font.value_or(Font::system(kDefaultFontSize));
    QByteArray out = "\\plain\\f";
    out += font.family == Font::Family::monospaced ? '1' : '0';
    out += "\\fs" + number(font.size * kHalfPointsPerPoint);
    if (font.weight != Font::Weight::regular)
        out += "\\b";
    if (a.underline)
        out += "\\ul";
    if (a.strikethrough)
        out += "\\strike";
    if (a.foreground)
        out += "\\cf" + QByteArray::number(colors.index(*a.foreground));
    if (a.background) {
        // Word reads the shading pattern colour, other readers the older \cb.
        const QByteArray index = QByteArray::number(colors.index(*a.background));
        out += "\\chcbpat" + index + "\\cb" + index;
    }
    return out + ' ';
}

void appendUnicode(QByteArray& out, char16_t unit) {
    out += "\\u" + QByteArray::number(qint16(unit)) + kUnicodeFallback;
}

void appendText(QByteArray& out, QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x20 || c == 0x7F) {
            continue;
        } else if (c < 0x80) {
            out += char(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   text[i + 1].isLowSurrogate()) {
            appendUnicode(out, c);
            appendUnicode(out, text[++i].unicode());
        } else if (QChar::isSurrogate(c)) {
            appendUnicode(out, kReplacementCharacter);
        } else {
            appendUnicode(out, c);
        }
    }
}

} // namespace

QByteArray rtf(const StyledText& text) {
    ColorTable colors;
    QByteArray body;
    bool inParagraph = false;
    for (const StyledText::Run& run : text.runs()) {
        // A paragraph takes the style of its first character.
        const QByteArray format = characterFormat(run.attributes, colors);
        bool formatted = false;
        QStringView rest(run.text);
        while (true) {
            const qsizetype end = rest.indexOf(u'\n');
            if (!inParagraph) {
                body += paragraphFormat(run.attributes.paragraph);
                inParagraph = true;
                formatted = false;
            }
            if (!formatted) {
                body += format;
                formatted = true;
            }
            appendText(body, end < 0 ? rest : rest.first(end));
            if (end < 0)
                break;
            body += "\\par\n";
            inParagraph = false;
            rest = rest.sliced(end + 1);
            if (rest.isEmpty())
                break;
        }
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fswiss\\fcharset0 ";
    out += QByteArray(kSystemFontFamily.data(), kSystemFontFamily.size());
    out += ";}{\\f1\\fmodern\\fcharset0 ";
    out += QByteArray(kMonospacedFontFamily.data(), kMonospacedFontFamily.size());
    out += ";}}\n" + colors.rtf() + '\n' + body + '}';
    return out;
}

} // namespace vellumet::RtfWriter
