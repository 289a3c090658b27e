#pragma once

// Version order of the update framework: dot-separated numeric components,
// missing ones counting as 0 (1.2 equals 1.2.0), 1.10 after 1.9, and a
// pre-release tail after "-" before its release (2.0-beta.1 before 2.0).
// Pure; callable from any thread.

#include <QString>
#include <compare>

namespace vellumet::upd {

// Components of any length compare by value, so no number overflows. A
// component that is not a number counts as 0 in the release part; in the
// tail, numbers sort before words and words compare by their characters.
std::strong_ordering compareVersions(const QString& a, const QString& b);

// A version the feed may name: digits and dots, optionally "-" and a tail of
// letters, digits, dots and hyphens.
bool isWellFormedVersion(const QString& version);

} // namespace vellumet::upd
