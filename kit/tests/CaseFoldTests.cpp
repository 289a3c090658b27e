#include "text/CaseFold.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

using namespace vellumet;

// Every code point folds to one of the same width, and QString's
// case-insensitive comparison takes the two for equal, so containment in
// folded texts stays containment at the same offsets.
TEST(CaseFold, KeepsWidthAndAgreesWithCaseInsensitiveComparison) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const char32_t folded = QChar::toCaseFolded(c);
        if (folded == c)
            continue;
        ASSERT_EQ(QChar::requiresSurrogates(c), QChar::requiresSurrogates(folded)) << unsigned(c);
        const QString one = QString::fromUcs4(&c, 1);
        ASSERT_EQ(text::simpleCaseFolded(one), QString::fromUcs4(&folded, 1)) << unsigned(c);
        ASSERT_EQ(one.compare(text::simpleCaseFolded(one), Qt::CaseInsensitive), 0) << unsigned(c);
    }
}

// The unit search against QStringView::indexOf on short keys at every start,
// across the eight-unit blocks, with near misses that share only the ends.
TEST(CaseFold, FindUnitsAgreesWithIndexOf) {
    const QString text = QStringLiteral("abcab aXb abab abcabc\u00E9t\u00E9 ab\U0001F600ab zab");
    const QStringList keys = {
        QStringLiteral("a"),          QStringLiteral("ab"),  QStringLiteral("abc"),
        QStringLiteral("aXb"),        QStringLiteral("azb"), QStringLiteral("\u00E9t\u00E9"),
        QStringLiteral("\U0001F600"), QStringLiteral("zab"), QStringLiteral("abd")};
    for (const QString& key : keys)
        for (qsizetype from = 0; from <= text.size(); ++from)
            for (qsizetype to = from; to <= text.size(); to += 3) {
                const qsizetype expected = QStringView(text).first(to).indexOf(key, from);
                ASSERT_EQ(text::findUnits(text, from, to, key), expected)
                    << key.toStdString() << " " << from << " " << to;
            }
}
