#pragma once

// The caps of the XML event reader, in one place. Parts come out of packages
// the user opens, so these bound what a hostile part can cost.

#include <QtGlobal>

namespace vellumet::XMLLimits {

// What the parser's tree costs on a 64-bit build, measured: a node for each
// element, text run, comment or instruction, and an attribute for each
// attribute. Markup packed tight (<a/><a/>…) costs 16 times its own size, so
// a part that deflates a thousandfold could otherwise ask for gigabytes.
inline constexpr quint64 nodeBytes = 64;
inline constexpr quint64 attributeBytes = 40;

// The largest tree one part may make. Word's markup costs about 3 times its
// size and a worksheet's about 7, so document parts up to about 160 MB and
// worksheets up to about 70 MB stay below it.
inline constexpr quint64 maxTreeBytes = 512ull * 1024 * 1024; // 512 MiB

} // namespace vellumet::XMLLimits
