#include "xml/XMLText.h"

namespace vellumet {

QString escapeXML(QStringView text) {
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
                out += QChar(c);
                out += text[++i];
            }
            continue;
        }
        // A lone low surrogate fails here too: it is no scalar value.
        if (isXMLChar(c))
            out += QChar(c);
    }
    return out;
}

} // namespace vellumet
