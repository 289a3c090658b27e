/*
 * Builds sample Word documents in memory: a rental agreement in two versions, and a long schedule.
 * Both versions of the agreement come from one function that swaps single values and reorders a
 * few clauses, so whatever isn't varied there is identical in both. The item lists go to
 * DocxWriter, which returns the file's bytes. Each call builds its document afresh.
 */
#include "samples/Samples.h"

namespace vellumet::Samples {

namespace {

using DocxWriter::Item;

// The fictional parties and street of the agreement, the same in both versions.
QString owner() {
    return QStringLiteral("Pellworth Estates");
}
QString tenant() {
    return QStringLiteral("Mossbloom Design");
}
QString street() {
    return QStringLiteral("Tinderbox Lane");
}

QString agreementTitle() {
    return QStringLiteral("Studio rental agreement");
}

// Both texts are read as UTF-8, so the literals may hold characters beyond ASCII.
QString pickVersion(bool revised, const char* original, const char* revision) {
    return QString::fromUtf8(revised ? revision : original);
}

// Header and title are the same in both versions, while the footer differs, which gives the
// comparison a footer change to find.
QByteArray agreement(Version version) {
    const bool revised = version == Version::revised;
    return DocxWriter::make(agreementItems(version),
                            {.header = owner() + QStringLiteral(" · Rental Agreement"),
                             .footer = revised ? QStringLiteral("Revised draft")
                                               : QStringLiteral("Draft for discussion"),
                             .pages = 2,
                             .title = agreementTitle()});
}

} // namespace

QString oldName() {
    return QStringLiteral("Studio rental agreement v1.docx");
}

QString newName() {
    return QStringLiteral("Studio rental agreement v2.docx");
}

// Returns the agreement's content in document order. Between them the versions show edited,
// inserted, deleted and moved paragraphs as well as changed table cells, so an edit here can alter
// which kinds of change the samples show.
QList<Item> agreementItems(Version version) {
    const bool revised = version == Version::revised;
    // The date is used in the opening paragraph and again in the term clause, so this one value
    // makes two paragraphs differ.
    const QString date = pickVersion(revised, "October 1, 2026", "November 1, 2026");
    const QString months = pickVersion(revised, "12", "18");
    // Only the notice period for ending the agreement uses this. The 30 days for returning the
    // deposit and the 30 days of subletting are written out separately and don't follow it.
    const QString notice = pickVersion(revised, "30", "60");
    // Rent and deposit each appear both in a clause and in the fee table. The deposit is twice the
    // rent in either version, 2 × 1,450 = 2,900 and 2 × 1,525 = 3,050, so change them together.
    const QString rent = pickVersion(revised, "$1,450.00", "$1,525.00");
    const QString fee = pickVersion(revised, "3%", "5%");
    const QString deposit = pickVersion(revised, "$2,900.00", "$3,050.00");
    const QString keyCardWhen = pickVersion(revised, "At signing", "Per card, at signing");
    const QString repairDays = pickVersion(revised, "7", "3");

    // Built once and placed in both versions, so the wording is identical and only its position
    // differs. That is what makes it a move rather than a deletion and an insertion of different
    // text.
    const Item pets = Item::text(
        QStringLiteral("Pets are welcome in the studio if they are kept on a lead in shared areas "
                       "and the Tenant cleans up after them."));
    const Item repairsHeading = Item::heading(QStringLiteral("4. Repairs"));
    // The repairs clause stays in the same section in both versions and differs only in the number
    // of days, 7 against 3.
    const Item repairs = Item::text(
        QStringLiteral("The Owner keeps the roof, walls, heating and shared hallways in good "
                       "repair. The Tenant reports any damage within ") +
        repairDays + QStringLiteral(" days of noticing it."));
    const Item signaturesHeading = Item::heading(QStringLiteral("5. Signatures"));
    const Item signatures =
        Item::text(QStringLiteral("Signed for ") + owner() + QStringLiteral(" and for ") +
                   tenant() + QStringLiteral(" on the date written above."));

    // This part has the same order in both versions. In the table, three cells differ: the two
    // amounts and the time at which the key card is paid. The last clause gains a use and moves
    // its hour from 8 pm to 7 pm.
    QList<Item> items{
        Item::heading(QStringLiteral("Studio Rental Agreement")),
        Item::text(QStringLiteral("This agreement is made on ") + date +
                   QStringLiteral(" between ") + owner() + QStringLiteral(" (the “Owner”) and ") +
                   tenant() + QStringLiteral(" (the “Tenant”) for Studio 4B at 18 ") + street() +
                   QStringLiteral(".")),
        Item::heading(QStringLiteral("1. Term")),
        Item::text(QStringLiteral("The term begins on ") + date + QStringLiteral(" and runs for ") +
                   months + QStringLiteral(" months. Either party may end the agreement with ") +
                   notice + QStringLiteral(" days’ written notice.")),
        Item::heading(QStringLiteral("2. Rent and deposit")),
        Item::text(QStringLiteral("The Tenant pays rent of ") + rent +
                   QStringLiteral(" per month, due on the first day of each month. A late fee "
                                  "of ") +
                   fee + QStringLiteral(" applies after the fifth day.")),
        Item::text(QStringLiteral("A security deposit of ") + deposit +
                   QStringLiteral(" is held by the Owner and returned within 30 days after the "
                                  "Tenant leaves, less the cost of any damage.")),
        Item::table({
            {QStringLiteral("Fee"), QStringLiteral("Amount"), QStringLiteral("When")},
            {QStringLiteral("Monthly rent"), rent, QStringLiteral("1st of the month")},
            {QStringLiteral("Security deposit"), deposit, QStringLiteral("At signing")},
            {QStringLiteral("Key card"), QStringLiteral("$25.00"), keyCardWhen},
        }),
        Item::heading(QStringLiteral("3. Use of the studio")),
        Item::text(revised ? QStringLiteral("The studio may be used for design work, small client "
                                            "meetings and photography. Loud machinery is not "
                                            "allowed after 7 pm.")
                           : QStringLiteral("The studio may be used for design work and small "
                                            "client meetings. Loud machinery is not allowed "
                                            "after 8 pm.")),
    };
    // The pets paragraph stands before the repairs section in the original and after it in the
    // revision. The parking paragraph exists only in the revision and the subletting one only in
    // the original, giving one insertion and one deletion.
    if (revised) {
        items << repairsHeading << repairs
              << Item::text(QStringLiteral("One parking space in the rear lot is included with "
                                           "the studio at no extra charge."))
              << pets << signaturesHeading << signatures;
    } else {
        items << pets
              << Item::text(QStringLiteral("The Tenant may sublet the studio for up to 30 days a "
                                           "year with the Owner’s written consent."))
              << repairsHeading << repairs << signaturesHeading << signatures;
    }
    return items;
}

QByteArray oldDocx() {
    return agreement(Version::original);
}

QByteArray newDocx() {
    return agreement(Version::revised);
}

// Makes a document of one heading and 60 near-identical paragraphs, long enough to need many
// pages.
QByteArray longDocx() {
    // Eight bays, so the bay numbers cycle while the item numbers run on.
    constexpr int kBays = 8;
    // The page count passed to the writer below is a fixed 12 and doesn't follow this number, so
    // look at both when changing either.
    constexpr int kItems = 60;
    const QString title = QStringLiteral("Annual maintenance schedule");
    QList<Item> items{Item::heading(title)};
    // The remainder runs from 0 to 7 and the added 1 makes it a bay from 1 to 8: item 1 is in bay
    // 2, item 7 in bay 8, item 8 in bay 1 and item 60 in bay 5.
    for (int n = 1; n <= kItems; ++n)
        items << Item::text(QStringLiteral("Item %1: inspect, clean and log the shared equipment "
                                           "in bay %2, and note anything that needs a repair "
                                           "before the next booking.")
                                .arg(n)
                                .arg(n % kBays + 1));
    return DocxWriter::make(items, {.pages = 12, .title = title});
}

} // namespace vellumet::Samples
