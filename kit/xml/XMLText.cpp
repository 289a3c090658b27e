#include "xml/XMLText.h"

namespace vellumet {

namespace {

// Whatever an HTML page may hold as text: a control other than ASCII white
// space, a C1 control, a noncharacter or an unpaired surrogate makes the
// page invalid.
bool isHTMLChar(char32_t c) {
    if (c < 0x20)
        return c == 0x9 || c == 0xA || c == 0xC || c == 0xD;
    if (c >= 0x7F && c <= 0x9F)
        return false;
    if (c >= 0xFDD0 && c <= 0xFDEF)
        return false;
    return isXMLChar(c) && (c & 0xFFFE) != 0xFFFE;
}

// The four replacements, keeping only the code points `keep` accepts.
template <typename Keep> QString escapeKeeping(QStringView text, Keep keep) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'&':
            out += QLatin1StringView("&amp;");
            continue;
        case u'<':
            out += QLatin1StringView("&lt;");
            continue;
        case u'>':
            out += QLatin1StringView("&gt;");
            continue;
        case u'"':
            out += QLatin1StringView("&quot;");
            continue;
        default:
            break;
        }
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                const char32_t pair = QChar::surrogateToUcs4(c, text[i + 1].unicode());
                if (keep(pair)) {
                    out += QChar(c);
                    out += text[i + 1];
                }
                ++i;
            }
            continue;
        }
        // A lone low surrogate fails here too: it is no scalar value.
        if (keep(c))
            out += QChar(c);
    }
    return out;
}

} // namespace

QString escapeXML(QStringView text) {
    return escapeKeeping(text, [](char32_t c) { return isXMLChar(c); });
}

QString escapeHTML(QStringView text) {
    return escapeKeeping(text, isHTMLChar);
}

void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace vellumet
