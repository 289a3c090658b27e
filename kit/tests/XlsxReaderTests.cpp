#include "base/Errors.h"
#include "xlsx/XLSXPackage.h"
#include "xlsx/XLSXWriter.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::XLSXReader;

namespace {

const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const QByteArray kR =
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

QByteArray workbookPart(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + kMain + " " + kR + ">" + body +
           "</workbook>";
}

QByteArray relationshipsPart(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           body + "</Relationships>";
}

QByteArray relationship(const char* id, const char* target) {
    return QByteArray("<Relationship Id=\"") + id +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "worksheet\" Target=\"" +
           target + "\"/>";
}

QByteArray package(const QList<std::pair<QString, QByteArray>>& parts) {
    return ZipWriter::archive(parts);
}

// What opening a package gives, as one comparable text: the sheets as
// "name → path", then the date system, the shared strings and the number of
// styles; or the sentence of the failure.
QString opened(QByteArrayView bytes) {
    try {
        const Package p = openPackage(bytes);
        QStringList sheets;
        for (const Sheet& s : p.sheets)
            sheets.append(s.name + QStringLiteral(" → ") + s.path);
        return sheets.join(QStringLiteral(", ")) +
               (p.dateSystem == DateSystem::from1904 ? QStringLiteral("; 1904") : QString()) +
               QStringLiteral("; strings [") + p.sharedStrings.join(u'|') +
               QStringLiteral("]; styles %1").arg(p.styles.size());
    } catch (const MessageError& e) {
        return e.message();
    }
}

} // namespace

TEST(XlsxPackage, SheetsPathsAndDateSystem) {
    struct Case {
        const char* name;
        QByteArray workbook;
        QByteArray relationships; // none when empty
        QString opened;
    };
    const Case cases[] = {
        {"absolute and relative targets",
         "<sheets><sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/>"
         "<sheet name=\"Two\" sheetId=\"2\" r:id=\"rId2\"/></sheets>",
         relationship("rId1", "/xl/worksheets/sheet1.xml") +
             relationship("rId2", "../xl/./worksheets//b.xml"),
         "One → xl/worksheets/sheet1.xml, Two → xl/worksheets/b.xml; strings []; styles 0"},
        {"a sheet without a usable id is looked for by its place",
         "<sheets><sheet name=\"A\" r:id=\"rId1\"/><sheet name=\"B\" r:id=\"rId7\"/>"
         "<sheet name=\"C\"/></sheets>",
         relationship("rId1", "worksheets/first.xml"),
         "A → xl/worksheets/first.xml, B → xl/worksheets/sheet2.xml, "
         "C → xl/worksheets/sheet3.xml; strings []; styles 0"},
        {"no relationships part", "<sheets><sheet name=\"A\" r:id=\"rId1\"/></sheets>", "",
         "A → xl/worksheets/sheet1.xml; strings []; styles 0"},
        {"an id without prefix; a later duplicate id wins",
         "<sheets><sheet name=\"A\" id=\"rId1\"/></sheets>",
         relationship("rId1", "worksheets/old.xml") + relationship("rId1", "worksheets/new.xml"),
         "A → xl/worksheets/new.xml; strings []; styles 0"},
        {"sheets without a name are skipped",
         "<sheets><sheet r:id=\"rId1\"/><sheet name=\"Named\" r:id=\"rId1\"/></sheets>",
         relationship("rId1", "worksheets/sheet1.xml"),
         "Named → xl/worksheets/sheet1.xml; strings []; styles 0"},
        {"names kept as written", "<sheets><sheet name=\" Q1 &amp; Q2 \" r:id=\"rId1\"/></sheets>",
         relationship("rId1", "worksheets/sheet1.xml"),
         " Q1 & Q2  → xl/worksheets/sheet1.xml; strings []; styles 0"},
        {"date1904 as 1", "<workbookPr date1904=\"1\"/><sheets><sheet name=\"A\"/></sheets>", "",
         "A → xl/worksheets/sheet1.xml; 1904; strings []; styles 0"},
        {"date1904 as true", "<workbookPr date1904=\"true\"/><sheets><sheet name=\"A\"/></sheets>",
         "", "A → xl/worksheets/sheet1.xml; 1904; strings []; styles 0"},
        {"date1904 as anything else",
         "<workbookPr date1904=\"TRUE\"/><sheets><sheet name=\"A\"/></sheets>", "",
         "A → xl/worksheets/sheet1.xml; strings []; styles 0"},
        {"no named sheet", "<sheets><sheet r:id=\"rId1\"/></sheets>", "",
         "The workbook has no sheets."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<std::pair<QString, QByteArray>> parts{
            {QStringLiteral("xl/workbook.xml"), workbookPart(c.workbook)}};
        if (!c.relationships.isEmpty())
            parts.append(
                {QStringLiteral("xl/_rels/workbook.xml.rels"), relationshipsPart(c.relationships)});
        EXPECT_EQ(opened(package(parts)), c.opened);
    }
}

TEST(XlsxPackage, PrefixedPartsOfTheWritersPackage) {
    EXPECT_EQ(opened(XLSXWriter::make({XLSXWriter::Sheet::ofValues("A", {{"x", 1}}),
                                       XLSXWriter::Sheet::ofValues("B", {{"y", "x"}})})),
              "A → xl/worksheets/sheet1.xml, B → xl/worksheets/sheet2.xml; strings [x|y]; "
              "styles 4");
    const QByteArray prefixed =
        package({{"xl/workbook.xml",
                  "<x:workbook xmlns:x=\"urn:main\" " + kR +
                      "><x:workbookPr date1904=\"1\"/><x:sheets><x:sheet name=\"P\" r:id=\"rId1\"/>"
                      "</x:sheets></x:workbook>"},
                 {"xl/_rels/workbook.xml.rels",
                  "<p:Relationships xmlns:p=\"urn:rels\"><p:Relationship Id=\"rId1\" "
                  "Target=\"worksheets/p.xml\"/></p:Relationships>"},
                 {"xl/sharedStrings.xml",
                  "<x:sst xmlns:x=\"urn:main\"><x:si><x:t>a</x:t></x:si></x:sst>"}});
    EXPECT_EQ(opened(prefixed), "P → xl/worksheets/p.xml; 1904; strings [a]; styles 0");
}

TEST(XlsxPackage, FailuresAndTheirSentences) {
    const QByteArray sheets = workbookPart("<sheets><sheet name=\"A\"/></sheets>");
    EXPECT_EQ(opened("PK\x03\x04 not really"),
              "It isn’t an Excel workbook (.xlsx). Older .xls files need saving as .xlsx or CSV "
              "first.");
    EXPECT_EQ(opened(package({{"word/document.xml", "<w:document/>"}})),
              "It isn’t an Excel workbook (.xlsx).");
    for (const char* part : {"xl/workbook.xml", "xl/styles.xml", "xl/sharedStrings.xml",
                             "xl/_rels/workbook.xml.rels"}) {
        SCOPED_TRACE(part);
        QList<std::pair<QString, QByteArray>> parts{{QString::fromLatin1(part), "<a><b></a>"}};
        if (QByteArrayView(part) != "xl/workbook.xml")
            parts.append({QStringLiteral("xl/workbook.xml"), sheets});
        EXPECT_TRUE(opened(package(parts)).startsWith(u"Part of the workbook couldn’t be read ("));
    }
    // A damaged entry's own sentence is passed on.
    QByteArray damaged = package({{"xl/workbook.xml", sheets}});
    const ZipReader::Entry entry = ZipReader::entries(damaged).first();
    damaged[qsizetype(entry.headerOffset) + 30 + entry.path.size() + 2] ^= 0x55;
    const QString sentence = opened(damaged);
    EXPECT_TRUE(sentence.startsWith(u"“xl/workbook.xml”")) << sentence.toStdString();
}

TEST(XlsxPackage, SharedStrings) {
    struct Case {
        const char* name;
        QByteArray sst;
        QStringList strings;
    };
    const Case cases[] = {
        {"plain and empty", "<si><t>a</t></si><si/><si><t></t></si>", {"a", "", ""}},
        {"rich runs joined, spaces kept",
         "<si><r><t>Hel</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">lo </t></r></si>",
         {"Hello "}},
        {"phonetic hints left out, nested ones counted",
         "<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh><phoneticPr fontId=\"1\"/></si>"
         "<si><rPh><rPh><t>x</t></rPh><t>y</t></rPh><t>z</t></si>",
         {"漢字", "z"}},
        {"references and CDATA", "<si><t>a&amp;b&#10;<![CDATA[<c>]]></t></si>", {"a&b\n<c>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readSharedStrings("<sst " + kMain + ">" + c.sst + "</sst>"), c.strings);
    }
}

TEST(XlsxPackage, RelationshipTargets) {
    struct Case {
        const char* target;
        const char* path;
    };
    const Case cases[] = {
        {"worksheets/sheet2.xml", "xl/worksheets/sheet2.xml"},
        {"../xl/worksheets/a.xml", "xl/worksheets/a.xml"},
        {"/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"/odd//path", "odd//path"},
        {"./worksheets//s.xml", "xl/worksheets/s.xml"},
        {"../../../a.xml", "a.xml"},
        {"", "xl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(resolveTarget(c.target), c.path);
    }
}
