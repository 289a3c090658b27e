/*
 * Puts the bytes through three checks and returns at the first one that fails: strict decoding as
 * UTF-8, a walk over the scalars, and a parse with NamespaceCheck as the event handler. Parse
 * errors arrive as an exception, while the handler keeps its finding in a field that is read once
 * the parse is over. The namespace check works on a stack of declared prefixes that grows and
 * shrinks with the open elements.
 */
#pragma once

// A check that a written XML part is one a strict consumer accepts: UTF-8,
// XML 1.0 characters only, well-formed, every prefix bound and no attribute
// repeated. The event reader alone is lenient on the last three.

#include "text/Text.h"
#include "xml/XMLEvents.h"

#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <string>
#include <string_view>

namespace vellumet::testing_xml {

inline bool isXMLChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

class NamespaceCheck final : public XMLHandler {
public:
    QString problem;

    void startElement(const XMLElement& element) override {
        QSet<std::string> declared;
        QSet<std::string> names;
        for (const XMLAttribute a : element.attributes()) {
            const std::string name(a.name);
            if (names.contains(name))
                fail("attribute " + name + " repeated");
            names.insert(name);
            // Six characters are cut, so xmlns:r declares r. A plain xmlns declares no prefix and
            // is not recorded.
            if (name.starts_with("xmlns:"))
                declared.insert(name.substr(6));
        }
        // Pushed before the names are checked, because a prefix declared on an element already
        // holds for that element's own name and attributes.
        scopes_.append(declared);
        check(element.name());
        for (const XMLAttribute a : element.attributes())
            if (!std::string_view(a.name).starts_with("xmlns"))
                check(a.name);
    }
    void characters(std::string_view) override {}
    void endElement(const XMLElement&) override { scopes_.removeLast(); }

private:
    // Keeps the first problem; the parse goes on and later ones are ignored.
    void fail(const std::string& what) {
        if (problem.isEmpty())
            problem = QString::fromStdString(what);
    }
    void check(std::string_view qualified) {
        const size_t colon = qualified.find(':');
        if (colon == std::string_view::npos)
            return;
        const std::string prefix(qualified.substr(0, colon));
        // The prefix xml is bound by the XML standard itself and needs no declaration.
        if (prefix == "xml")
            return;
        for (const QSet<std::string>& scope : scopes_)
            if (scope.contains(prefix))
                return;
        fail("prefix " + prefix + " unbound");
    }

    QList<QSet<std::string>> scopes_;
};

// Empty when the part passes; otherwise what is wrong with it.
inline QString xmlProblem(QByteArrayView bytes) {
    const std::optional<QString> decoded = text::strictUTF8String(bytes);
    if (!decoded)
        return QStringLiteral("not UTF-8");
    for (qsizetype i = 0; i < decoded->size();) {
        // nextScalar moves i past the scalar, by two for a surrogate pair, so the start is saved
        // for the message.
        const qsizetype at = i;
        const char32_t c = text::nextScalar(*decoded, i);
        if (!isXMLChar(c))
            return QStringLiteral("U+%1 at %2").arg(uint(c), 4, 16, QLatin1Char('0')).arg(at);
    }
    NamespaceCheck check;
    try {
        parseXML(bytes, check);
    } catch (const XMLParseError& e) {
        return e.description();
    }
    return check.problem;
}

} // namespace vellumet::testing_xml
