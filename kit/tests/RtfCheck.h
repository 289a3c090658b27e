#pragma once

// A strict reader of the RTF our writer produces, for tests: 7-bit ASCII,
// balanced groups, only the control words the writer is meant to use, every
// \u followed by its "?" fallback, and nothing after the document's group.
// It gives back the text as a reader would show it.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>

namespace vellumet::testing_rtf {

struct Parsed {
    QString problem;         // empty when the document passes
    QString text;            // \par as a line feed, \tab as a tab
    QList<QByteArray> words; // every control word with its parameter, in order
};

inline const QSet<QByteArray>& knownWords() {
    static const QSet<QByteArray> words{
        "rtf",     "ansi",     "ansicpg",  "deff", "uc",    "fonttbl", "f",      "fswiss",
        "fmodern", "fcharset", "colortbl", "red",  "green", "blue",    "pard",   "sb",
        "sa",      "li",       "plain",    "fs",   "b",     "ul",      "strike", "cf",
        "chcbpat", "cb",       "par",      "tab",  "u"};
    return words;
}

inline bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

inline Parsed parseRtf(QByteArrayView rtf) {
    Parsed out;
    const auto fail = [&out](const QString& why) {
        if (out.problem.isEmpty())
            out.problem = why;
    };
    if (!rtf.startsWith("{\\rtf1"))
        fail(QStringLiteral("no RTF header"));
    int depth = 0;
    int skipFrom = 0; // depth of a font or colour table, whose text is not shown
    bool closed = false;
    for (qsizetype i = 0; i < rtf.size() && out.problem.isEmpty(); ++i) {
        const char c = rtf[i];
        if (uchar(c) >= 0x80) {
            fail(QStringLiteral("byte beyond ASCII at %1").arg(i));
        } else if (closed) {
            if (c != '\n' && c != '\r' && c != ' ')
                fail(QStringLiteral("text after the document at %1").arg(i));
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (skipFrom == depth)
                skipFrom = 0;
            if (--depth == 0)
                closed = true;
        } else if (c == '\n' || c == '\r') {
            continue;
        } else if (c == '\\') {
            if (i + 1 >= rtf.size()) {
                fail(QStringLiteral("backslash at the end"));
                break;
            }
            const char next = rtf[i + 1];
            if (next == '\\' || next == '{' || next == '}') {
                if (!skipFrom)
                    out.text += QChar(next);
                ++i;
                continue;
            }
            if (!isLetter(next)) {
                fail(QStringLiteral("control symbol \\%1 at %2").arg(QChar(next)).arg(i));
                break;
            }
            qsizetype j = i + 1;
            while (j < rtf.size() && isLetter(rtf[j]))
                ++j;
            const QByteArray word = rtf.sliced(i + 1, j - i - 1).toByteArray();
            const qsizetype numberStart = j;
            if (j < rtf.size() && rtf[j] == '-')
                ++j;
            while (j < rtf.size() && isDigit(rtf[j]))
                ++j;
            const QByteArray parameter = rtf.sliced(numberStart, j - numberStart).toByteArray();
            if (j < rtf.size() && rtf[j] == ' ')
                ++j; // the delimiter belongs to the word
            out.words.append(word + parameter);
            if (!knownWords().contains(word))
                fail(QStringLiteral("unknown control word \\") + QString::fromLatin1(word));
            if (word == "fonttbl" || word == "colortbl")
                skipFrom = depth;
            if (word == "par" && !skipFrom)
                out.text += u'\n';
            if (word == "tab" && !skipFrom)
                out.text += u'\t';
            if (word == "u") {
                bool ok = false;
                const int value = parameter.toInt(&ok);
                if (!ok || value < -32768 || value > 32767)
                    fail(QStringLiteral("bad \\u parameter ") + QString::fromLatin1(parameter));
                if (j >= rtf.size() || rtf[j] != '?')
                    fail(QStringLiteral("\\u without its fallback at %1").arg(i));
                else
                    ++j;
                if (!skipFrom)
                    out.text += QChar(char16_t(value & 0xFFFF));
            }
            i = j - 1;
        } else if (uchar(c) < 0x20) {
            fail(QStringLiteral("raw control character at %1").arg(i));
        } else if (!skipFrom) {
            out.text += QChar(c);
        }
    }
    if (out.problem.isEmpty() && !closed)
        out.problem = QStringLiteral("unbalanced groups");
    return out;
}

} // namespace vellumet::testing_rtf
