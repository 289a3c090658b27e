#pragma once

// The escapes of the texts a workbook's strings hold: a character is written
// "_xHHHH_", its UTF-16 code unit in four hexadecimal digits, where XML
// cannot carry it (most control characters) or would not keep it (a carriage
// return comes back as a line feed). An underscore that would otherwise
// start such an escape is itself written "_x005F_", so "_x005F_x000D_" reads
// as the seven characters "_x000D_".
//
// Pure functions; nothing here fails or keeps state. What they return is
// the caller's.

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace vellumet::XStringEscapes {

// Appends `utf8` to `out` with its escapes decoded, left to right, each
// underscore taking part in one escape at most. The hexadecimal digits may
// be of either case; a surrogate pair written as two escapes becomes its
// character, and a surrogate on its own U+FFFD.
void appendDecoded(std::string& out, std::string_view utf8);

// `text` with the escapes written: every character that XML cannot carry,
// and the carriage return, as "_xHHHH_", and every underscore that starts
// what reads as an escape as "_x005F_". Unpaired surrogates are left as they
// are (the XML escaping drops them). What comes back still needs escapeXML.
QString escaped(QStringView text);

} // namespace vellumet::XStringEscapes
