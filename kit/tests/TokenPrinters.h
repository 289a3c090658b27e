#pragma once

// Printers so that failing expectations on tokens and options read as values.

#include "TestPrinters.h"
#include "compare/CompareOptions.h"
#include "compare/Tokenizer.h"

#include <ostream>

namespace vellumet {

inline void PrintTo(NumberKind k, std::ostream* os) {
    *os << rawValue(k).toStdString();
}

inline void PrintTo(const Token::Kind& k, std::ostream* os) {
    switch (k.kind) {
    case Token::Kind::Case::word:
        *os << "word";
        break;
    case Token::Kind::Case::number:
        *os << "number(" << rawValue(k.numberKind).toStdString() << ")";
        break;
    case Token::Kind::Case::punctuation:
        *os << "punctuation";
        break;
    }
}

// Leads are printed with their white space spelled out, so that a tab, a line
// break or a no-break space shows.
inline void PrintTo(const Token& t, std::ostream* os) {
    *os << "Token{lead \"";
    for (QChar c : t.lead) {
        if (c == u' ')
            *os << ' ';
        else
            *os << "\\u" << std::hex << unsigned(c.unicode()) << std::dec;
    }
    *os << "\", \"" << t.text.toStdString() << "\", ";
    PrintTo(t.kind, os);
    *os << "}";
}

inline void PrintTo(const CompareOptions& o, std::ostream* os) {
    *os << "CompareOptions{ignoreCase " << o.ignoreCase << ", ignoreWhitespace "
        << o.ignoreWhitespace << ", ignorePunctuation " << o.ignorePunctuation
        << ", ignoreHeadersFooters " << o.ignoreHeadersFooters << ", useOCR " << o.useOCR
        << ", detectMoves " << o.detectMoves << "}";
}

} // namespace vellumet
