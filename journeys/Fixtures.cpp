/*
 * Writes a fixed set of documents and spreadsheets into a folder and returns their paths, grouped
 * into original-and-edited pairs and odd files. Maker draws paragraphs or rows and an edited copy
 * of them; the free functions turn these into Word, PDF, delimited or Excel bytes, and Maker
 * writes them. One random generator feeds all of it and moves on with each draw, so the order of
 * calls in makeFixtures decides the contents: a draw added, removed or moved changes the random
 * contents that follow. A file that cannot be written ends the process.
 */
#include "Fixtures.h"

#include "docx/DocxWriter.h"
#include "styledtext/PdfPages.h"
#include "styledtext/StyledText.h"
#include "xlsx/XLSXWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <random>
#include <unistd.h>

namespace vellumet::journeys {

namespace {

// The contents are the same in every process, whatever the journeys' seeds.
constexpr unsigned kFixtureSeed = 20240517;
// Small files show every kind of change at a glance; mid-size ones make the
// lists scroll and the jobs take a moment.
constexpr int kSmallParagraphs = 12;
constexpr int kMidParagraphs = 150;
constexpr int kSmallRows = 12;
constexpr int kMidRows = 250;

const QStringList kWords = {"tenant",  "landlord",  "rent",      "notice",  "deposit", "premises",
                            "term",    "repair",    "payment",   "month",   "written", "consent",
                            "parties", "agreement", "fee",       "late",    "keys",    "garden",
                            "heating", "water",     "insurance", "office",  "studio",  "invoice",
                            "balance", "clause",    "renewal",   "schedule"};

class Maker {
public:
    explicit Maker(QString folder) : folder_(std::move(folder)) {}

    QString path(const QString& name) const { return folder_ + '/' + name; }

    // WriteOnly empties a file already there. A short write counts as a failure just like a failed
    // open, and qFatal ends the process, so the caller gets a path back only when all the bytes
    // were accepted. An empty array passes, since writing 0 bytes returns 0.
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("journeys: could not write the fixture %s", qPrintable(path(name)));
        return path(name);
    }

    // Uniform over 0 to n - 1, both included. n must be at least 1, as the distribution is not
    // defined for an empty range.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    QString sentence() {
        QStringList words;
        const int length = 6 + pick(14);
        for (int i = 0; i < length; ++i) {
            switch (pick(12)) {
            case 0:
                words << QStringLiteral("$%1.%2").arg(100 + pick(9000)).arg(10 + pick(90));
                break;
            case 1:
                words << QStringLiteral("%1%").arg(1 + pick(40));
                break;
            case 2:
                words << QStringLiteral("%1 March 2024").arg(1 + pick(28));
                break;
            default:
                words << kWords[pick(int(kWords.size()))];
            }
        }
        QString text = words.join(' ');
        text[0] = text[0].toUpper();
        return text + '.';
    }

    QStringList paragraphs(int count) {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << sentence() + ' ' + sentence();
        return list;
    }

    // Words and numbers changed, paragraphs deleted, inserted and moved.
    QStringList edited(QStringList text, int edits) {
        // Each edit acts on what the earlier ones left, so a paragraph can be hit twice, and an
        // edit can change nothing: digits replaced where there are none, or a move to the same
        // place. `edits` is therefore an upper limit. At two paragraphs the loop stops, so
        // deletions cannot empty the text.
        for (int e = 0; e < edits && text.size() > 2; ++e) {
            const int at = pick(int(text.size()));
            switch (pick(5)) {
            case 0: {
                QStringList words = text[at].split(' ');
                words[pick(int(words.size()))] = kWords[pick(int(kWords.size()))];
                text[at] = words.join(' ');
                break;
            }
            case 1:
                // The number is drawn once and replaces each run of digits: with 37 drawn,
                // $1200.50 becomes $37.37 and 5 March 2024 becomes 37 March 37.
                text[at].replace(QRegularExpression(QStringLiteral("\\d+")),
                                 QString::number(pick(500)));
                break;
            case 2:
                text.removeAt(at);
                break;
            case 3:
                text.insert(at, sentence());
                break;
            default:
                text.move(at, pick(int(text.size())));
            }
        }
        return text;
    }

    // The header comes on top of `count`, so the result holds count + 1 rows. `columns` keeps the
    // leftmost cells, 8 at most; the cells cut off are drawn all the same, so the width does not
    // change how much of the random sequence a row uses.
    QList<QStringList> rows(int count, int columns) {
        QList<QStringList> table{{"id", "name", "price", "qty", "updated", "note", "code", "area"}};
        table[0] = table[0].mid(0, columns);
        for (int r = 0; r < count; ++r) {
            QStringList row{QString::number(r + 1),
                            kWords[pick(int(kWords.size()))],
                            QString::number(pick(10000) / 100.0, 'f', 2),
                            QString::number(pick(50)),
                            QStringLiteral("2024-0%1-1%2").arg(1 + pick(9)).arg(pick(10)),
                            sentence(),
                            QStringLiteral("C%1").arg(pick(999)),
                            kWords[pick(int(kWords.size()))]};
            table << row.mid(0, columns);
        }
        return table;
    }

    // Values changed, rows inserted, deleted and moved; the header stays.
    QList<QStringList> editedRows(QList<QStringList> table, int edits) {
        for (int e = 0; e < edits && table.size() > 3; ++e) {
            // The 1 + keeps row 0, the header, out of reach: with 13 rows, pick(12) gives 0 to 11
            // and `at` is 1 to 12.
            const int at = 1 + pick(int(table.size()) - 1);
            switch (pick(4)) {
            case 0:
                table[at][pick(int(table[at].size()))] = QString::number(pick(1000));
                break;
            case 1:
                table.removeAt(at);
                break;
            case 2: {
                // A copy of a row already there, told apart by its id. These ids start at 1000,
                // above the 0 to 999 a changed cell can hold and above the row numbers of the
                // tables made here.
                QStringList row = table[at];
                row[0] = QString::number(1000 + e);
                table.insert(at, row);
                break;
            }
            default:
                table.move(at, 1 + pick(int(table.size()) - 1));
            }
        }
        return table;
    }

    QByteArray noise(int size) {
        QByteArray bytes(size, '\0');
        for (char& b : bytes)
            b = char(pick(256));
        return bytes;
    }

private:
    QString folder_;
    std::mt19937 rng_{kFixtureSeed};
};

// The form of a paragraph follows from its index: 3, 10 and 17 become list items, and a table
// comes after 10, 60 and 110. In an edited version an inserted or deleted paragraph shifts the
// ones behind it, so some of those change form too.
QByteArray docx(const QString& title, const QStringList& text) {
    QList<DocxWriter::Item> items{DocxWriter::Item::heading(title)};
    for (int i = 0; i < text.size(); ++i) {
        if (i % 7 == 3)
            items << DocxWriter::Item::listItem(text[i]);
        else
            items << DocxWriter::Item::text(text[i]);
        if (i % 50 == 10)
            items << DocxWriter::Item::table(
                {{"Item", "Amount"}, {"Rent", text[i].section(' ', 0, 1)}, {"Fee", "$40.00"}});
    }
    return DocxWriter::make(items,
                            {.header = title, .footer = QStringLiteral("Page"), .title = title});
}

QByteArray pdf(const QString& title, const QStringList& text) {
    return PdfPages::pdf(StyledText(title + '\n' + text.join('\n')), title);
}

QByteArray delimited(const QList<QStringList>& table, QChar separator) {
    QByteArray bytes;
    // A cell that holds the separator or a quote is quoted, with the quotes inside doubled: 5"
    // pipe becomes "5"" pipe". A comma in a tab-separated file needs no quoting.
    for (const QStringList& row : table) {
        QStringList cells;
        for (const QString& cell : row)
            cells << (cell.contains(separator) || cell.contains('"')
                          ? '"' + QString(cell).replace("\"", "\"\"") + '"'
                          : cell);
        bytes += cells.join(separator).toUtf8() + "\n";
    }
    return bytes;
}

XLSXWriter::Sheet sheetOf(const QString& name, const QList<QStringList>& table) {
    QList<QList<XLSXWriter::Value>> rows;
    for (const QStringList& row : table) {
        QList<XLSXWriter::Value> values;
        for (const QString& cell : row) {
            // Text that reads as a number in full is stored as one: 12.34 does, while 2024-03-15,
            // C17 and the header names stay text.
            bool number = false;
            const double value = cell.toDouble(&number);
            values << (number ? XLSXWriter::Value(value) : XLSXWriter::Value(cell));
        }
        rows << values;
    }
    return XLSXWriter::Sheet::ofValues(name, rows);
}

// A total row of formulas over the price and quantity columns.
XLSXWriter::Sheet withTotals(XLSXWriter::Sheet sheet, double scale) {
    // Counted before the total is added: with a header and 12 rows it is 13, the formulas sum
    // C2:C13 and D2:D13, and the total lands on row 14. The numbers given with the formulas follow
    // `scale` alone: 100 and 10 at scale 1, 200 and 20 at scale 2.
    const int last = int(sheet.rows.size());
    sheet.rows << QList<XLSXWriter::Cell>{
        {.value = XLSXWriter::Value("Total"), .style = 1},
        {.value = XLSXWriter::Value::empty()},
        {.value = XLSXWriter::Value::formula(QStringLiteral("SUM(C2:C%1)").arg(last), 100 * scale),
         .style = 3},
        {.value = XLSXWriter::Value::formula(QStringLiteral("SUM(D2:D%1)").arg(last), 10 * scale),
         .style = 2}};
    return sheet;
}

} // namespace

QStringList Fixtures::all() const {
    // Journeys draw from this list by index, so its order is part of what a seed means.
    QStringList files;
    for (const QStringList& pair : pairs)
        files << pair;
    return files << strays;
}

Fixtures makeFixtures(const QString& folder) {
    Maker make(folder);
    Fixtures fixtures;
    const auto pair = [&](const QString& original, const QString& edited) {
        fixtures.pairs << QStringList{original, edited};
    };

    // The same paragraphs feed the Word, text and PDF versions of the letter, so these three pairs
    // hold the same edits in three formats.
    const QStringList letter = make.paragraphs(kSmallParagraphs);
    const QStringList letterEdited = make.edited(letter, 5);
    const QStringList report = make.paragraphs(kMidParagraphs);
    const QStringList reportEdited = make.edited(report, 40);
    pair(make.write("letter.docx", docx("Letter", letter)),
         make.write("letter edited.docx", docx("Letter", letterEdited)));
    pair(make.write("report.docx", docx("Report", report)),
         make.write("report edited.docx", docx("Report", reportEdited)));
    pair(make.write("letter.txt", letter.join("\n\n").toUtf8()),
         make.write("letter edited.txt", letterEdited.join("\n\n").toUtf8()));
    pair(make.write("report.md", report.join("\n\n").toUtf8()),
         make.write("report edited.md", reportEdited.join("\n\n").toUtf8()));
    pair(make.write("letter.pdf", pdf("Letter", letter)),
         make.write("letter edited.pdf", pdf("Letter", letterEdited)));

    const QList<QStringList> prices = make.rows(kSmallRows, 5);
    const QList<QStringList> pricesEdited = make.editedRows(prices, 5);
    const QList<QStringList> stock = make.rows(kMidRows, 8);
    const QList<QStringList> stockEdited = make.editedRows(stock, 60);
    pair(make.write("prices.csv", delimited(prices, ',')),
         make.write("prices edited.csv", delimited(pricesEdited, ',')));
    pair(make.write("stock.csv", delimited(stock, ',')),
         make.write("stock edited.csv", delimited(stockEdited, ',')));
    pair(make.write("prices.tsv", delimited(prices, '\t')),
         make.write("prices edited.tsv", delimited(pricesEdited, '\t')));
    const QList<QStringList> notes{{"Note"}, {"Check the heating"}, {"Keys with the office"}};
    pair(make.write("budget.xlsx",
                    XLSXWriter::make({withTotals(sheetOf("Items", prices), 1),
                                      sheetOf("Notes", notes), sheetOf("Stock", stock)})),
         make.write("budget edited.xlsx",
                    XLSXWriter::make({withTotals(sheetOf("Items", pricesEdited), 2),
                                      sheetOf("Remarks", notes), sheetOf("Stock", stockEdited),
                                      sheetOf("Extra", make.rows(3, 3))})));

    QFile::copy(make.path("letter.docx"), make.path("letter copy.docx"));
    QFile::copy(make.path("prices.csv"), make.path("prices copy.csv"));
    fixtures.strays << make.path("letter copy.docx") << make.path("prices copy.csv");
    for (const char* name : {"empty.txt", "empty.docx", "empty.csv", "empty.xlsx"})
        fixtures.strays << make.write(name, {});
    fixtures.strays << make.write("noise.docx", make.noise(3000))
                    << make.write("noise.pdf", "%PDF-1.4\n" + make.noise(2000))
                    << make.write("noise.xlsx", "PK\x03\x04" + make.noise(2000))
                    << make.write("old format.doc",
                                  "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + make.noise(1000))
                    << make.write("budget.numbers", make.noise(500));
    // Unreadable for a user; the superuser reads past the permissions, but
    // nobody can open a link that points at itself.
    const QString locked = make.write("locked.txt", "secret");
    // Done after the write: without permissions an ordinary user could not open the file for
    // writing either.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    fixtures.strays << locked;
    const QString loop = make.path("loop.docx");
    // The target is relative, so it is looked up in the link's own folder and finds the link
    // itself. The path joins the list only when the link could be made.
    if (::symlink("loop.docx", QFile::encodeName(loop).constData()) == 0)
        fixtures.strays << loop;
    QDir(folder).mkdir("folder.docx");
    fixtures.strays << make.path("folder.docx") << make.path("missing.txt");
    return fixtures;
}

} // namespace vellumet::journeys
