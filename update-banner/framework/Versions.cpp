/*
 * Orders version strings and checks their form. compareVersions cuts each at its first hyphen,
 * compares the release parts number by number and looks at the tails only when those are equal.
 * Numbers are compared as digit strings and never converted, so their length has no limit.
 */
#include "update-banner/framework/Versions.h"

#include <QStringList>

namespace vellumet::upd {

namespace {

// Accepts ASCII digits only, where QChar::isDigit would take those of other scripts too.
bool isDigits(QStringView s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Two digit strings by value: leading zeros dropped, then length, then digits.
std::strong_ordering compareNumbers(QStringView a, QStringView b) {
    auto strip = [](QStringView s) {
        // Stops at one character, so "000" becomes "0" and not an empty string.
        while (s.size() > 1 && s.front() == QLatin1Char('0'))
            s = s.mid(1);
        return s;
    };
    a = strip(a);
    b = strip(b);
    // Without leading zeros the longer number is the larger: "10" beats "9" although '1' sorts
    // before '9'.
    if (a.size() != b.size())
        return a.size() <=> b.size();
    const int c = a.compare(b);
    return c <=> 0;
}

std::strong_ordering compareRelease(const QString& a, const QString& b) {
    const QStringList x = a.split(QLatin1Char('.'));
    const QStringList y = b.split(QLatin1Char('.'));
    static const QString zero = QStringLiteral("0");
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        // Past the end of the shorter list zero steps in, so 1.2 against 1.2.0 compares 0 with 0
        // last.
        const QString& p = i < x.size() && isDigits(x[i]) ? x[i] : zero;
        const QString& q = i < y.size() && isDigits(y[i]) ? y[i] : zero;
        if (auto c = compareNumbers(p, q); c != 0)
            return c;
    }
    return std::strong_ordering::equal;
}

// Pre-release tails identifier by identifier; a shorter tail that is a
// prefix of a longer one sorts first (beta before beta.1).
std::strong_ordering compareTails(const QString& a, const QString& b) {
    const QStringList x = a.split(QLatin1Char('.'));
    const QStringList y = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
        const bool px = isDigits(x[i]);
        const bool py = isDigits(y[i]);
        std::strong_ordering c = std::strong_ordering::equal;
        // Only two numbers compare by value: beta.2 comes before beta.10, while a number against a
        // word is settled by kind alone.
        if (px && py)
            c = compareNumbers(x[i], y[i]);
        else if (px != py)
            c = px ? std::strong_ordering::less : std::strong_ordering::greater;
        else
            c = x[i].compare(y[i]) <=> 0;
        if (c != 0)
            return c;
    }
    return x.size() <=> y.size();
}

} // namespace

std::strong_ordering compareVersions(const QString& a, const QString& b) {
    const qsizetype da = a.indexOf(QLatin1Char('-'));
    const qsizetype db = b.indexOf(QLatin1Char('-'));
    const QString ra = da < 0 ? a : a.left(da);
    const QString rb = db < 0 ? b : b.left(db);
    if (auto c = compareRelease(ra, rb); c != 0)
        return c;
    // For 2.0 against 2.0-beta this is 1 <=> 0, greater; two plain releases give 1 <=> 1, equal.
    if (da < 0 || db < 0) // a release after every pre-release of it
        return (da < 0 ? 1 : 0) <=> (db < 0 ? 1 : 0);
    return compareTails(a.mid(da + 1), b.mid(db + 1));
}

bool isWellFormedVersion(const QString& version) {
    const qsizetype dash = version.indexOf(QLatin1Char('-'));
    const QString release = dash < 0 ? version : version.left(dash);
    for (const QString& part : release.split(QLatin1Char('.')))
        if (!isDigits(part))
            return false;
    if (dash < 0)
        return true;
    const QString tail = version.mid(dash + 1);
    // A hyphen must be followed by something, so "1.2-" is refused.
    if (tail.isEmpty())
        return false;
    for (QChar c : tail)
        if (!(c.isDigit() && c.unicode() < 128) && !(c.unicode() < 128 && c.isLetter()) &&
            c != QLatin1Char('.') && c != QLatin1Char('-'))
            return false;
    return true;
}

} // namespace vellumet::upd
