#include "xlsx/Styles.h"

#include "text/Text.h"
#include "xlsx/PartStreaming.h"
#include "xlsx/XLSXLimits.h"

#include <QSet>
#include <QStringList>
#include <utility>

namespace vellumet::XLSXReader {

namespace {

// One xf element of the cellXfs section.
struct CellFormat {
    qint64 numFmtId = 0;
    qint64 fontId = 0;
    qint64 fillId = 0;
};

// What the parse of a styles part collects, composed into styles afterwards.
struct StylesRead {
    // Custom codes by id; none for a code too long to honour.
    QHash<qint64, std::optional<QString>> customCodes;
    QList<QStringList> fonts;
    QList<std::optional<QString>> fills;
    QList<CellFormat> cellFormats;
};

// The first fills of every styles part are the mandatory "none" and
// "gray125" patterns; they say nothing about a cell.
constexpr qint64 kFirstDescribedFill = 2;

QString string(std::string_view utf8) {
    return text::utf8String(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

// The last six characters of a colour (FFFFFF00 gives FFFF00), cut on a code
// point boundary whatever the text holds.
QString lastSix(std::string_view utf8) {
    size_t start = utf8.size();
    for (int kept = 0; start > 0 && kept < 6; ++kept) {
        --start;
        while (start > 0 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80)
            --start;
    }
    return string(utf8.substr(start));
}

qint64 integerOrZero(const XMLElement& e, std::string_view name) {
    const std::optional<std::string_view> value = e.attribute(name);
    return value ? parseInteger(*value).value_or(0) : 0;
}

// A missing attribute passes: a bare <b/> is bold.
bool valueIsNot(const XMLElement& e, std::string_view off) {
    return e.attribute("val") != off;
}

std::optional<QString> describedValue(std::optional<std::string_view> value) {
    if (!value || qsizetype(value->size()) > XLSXLimits::maxDescribedValueLength)
        return std::nullopt;
    return string(*value);
}

// The part a font element's child adds to the font's description, if any.
std::optional<QString> fontPart(std::string_view name, const XMLElement& e) {
    if (name == "b" && valueIsNot(e, "0"))
        return QStringLiteral("bold");
    if (name == "i" && valueIsNot(e, "0"))
        return QStringLiteral("italic");
    if (name == "u" && valueIsNot(e, "none"))
        return QStringLiteral("underlined");
    if (name == "strike" && valueIsNot(e, "0"))
        return QStringLiteral("struck through");
    if (name == "sz") {
        if (const std::optional<QString> size = describedValue(e.attribute("val")))
            return *size + QStringLiteral(" pt");
    }
    if (name == "color") {
        if (const std::optional<std::string_view> rgb = e.attribute("rgb"))
            return QStringLiteral("text ") + lastSix(*rgb);
    }
    return std::nullopt;
}

// A later code for an id replaces an earlier one. A code longer in bytes
// than any honoured code can be is not kept (only that it was there).
void recordCustomCode(const XMLElement& e, QHash<qint64, std::optional<QString>>& codes) {
    const std::optional<std::string_view> idText = e.attribute("numFmtId");
    const std::optional<qint64> id = idText ? parseInteger(*idText) : std::nullopt;
    const std::optional<std::string_view> code = e.attribute("formatCode");
    if (!id || !code)
        return;
    constexpr qsizetype kMaxCodeBytes = qsizetype(XLSXLimits::maxFormatCodeLength) * 3;
    codes.insert(*id, qsizetype(code->size()) > kMaxCodeBytes ? std::nullopt
                                                              : std::optional(string(*code)));
}

bool isSection(std::string_view name) {
    return name == "fonts" || name == "fills" || name == "cellXfs" || name == "cellStyleXfs";
}

StylesRead parseStyles(QByteArrayView bytes) {
    StylesRead read;
    std::string section;
    std::optional<QStringList> font;
    std::optional<std::optional<QString>> fill;
    // Each element is looked at on its own, so a hostile nesting (a fill
    // inside a font) changes nothing but what the rules say.
    const auto onStart = [&](std::string_view name, const XMLElement& e) {
        if (name == "numFmt")
            recordCustomCode(e, read.customCodes);
        if (isSection(name))
            section = name;
        if (font && font->size() < XLSXLimits::maxFontParts)
            if (std::optional<QString> part = fontPart(name, e))
                font->append(std::move(*part));
        if (name == "font" && section == "fonts")
            font.emplace();
        if (name == "fgColor" && fill) {
            if (const std::optional<std::string_view> rgb = e.attribute("rgb"))
                *fill = QStringLiteral("fill ") + lastSix(*rgb);
            else if (const std::optional<QString> theme = describedValue(e.attribute("theme")))
                *fill = QStringLiteral("fill theme ") + *theme;
        }
        if (name == "fill" && section == "fills")
            fill.emplace();
        if (name == "xf" && section == "cellXfs" &&
            read.cellFormats.size() < XLSXLimits::maxCellFormats)
            read.cellFormats.append({.numFmtId = integerOrZero(e, "numFmtId"),
                                     .fontId = integerOrZero(e, "fontId"),
                                     .fillId = integerOrZero(e, "fillId")});
    };
    const auto onEnd = [&](std::string_view name, std::string_view) {
        if (isSection(name)) {
            section.clear();
        } else if (name == "font" && font) {
            read.fonts.append(std::move(*font));
            font.reset();
        } else if (name == "fill" && fill) {
            read.fills.append(std::move(*fill));
            fill.reset();
        }
    };
    parseWorkbookPart(bytes, onStart, onEnd);
    return read;
}

// The kinds Excel fixes for its built-in ids, whatever code a workbook
// writes for them.
std::optional<NumberFormat> fixedFormat(qint64 id) {
    using Kind = NumberFormat::Kind;
    if (id == 9 || id == 10)
        return NumberFormat{.kind = Kind::percent};
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return NumberFormat{.kind = Kind::date};
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return NumberFormat{.kind = Kind::time};
    if (id == 22)
        return NumberFormat{.kind = Kind::dateTime};
    return std::nullopt;
}

NumberFormat formatOf(qint64 id, const StylesRead& read) {
    if (const std::optional<NumberFormat> fixed = fixedFormat(id))
        return *fixed;
    const auto custom = read.customCodes.constFind(id);
    if (custom != read.customCodes.cend() && *custom)
        return formatKind(**custom);
    return {};
}

// The code a description names: the workbook's own, else the built-in one,
// else the id (#37). A code too long to honour is named by its id too.
QString codeText(qint64 id, const StylesRead& read) {
    const auto custom = read.customCodes.constFind(id);
    if (custom != read.customCodes.cend()) {
        if (*custom && custom->value().size() <= XLSXLimits::maxFormatCodeLength)
            return **custom;
    } else if (const auto builtIn = builtInFormatCodes().constFind(id);
               builtIn != builtInFormatCodes().cend()) {
        return *builtIn;
    }
    return QLatin1Char('#') + QString::number(id);
}

std::optional<QString> descriptionOf(const CellFormat& f, const StylesRead& read,
                                     const QSet<QString>& defaultParts) {
    QStringList parts;
    if (f.fontId >= 0 && f.fontId < read.fonts.size())
        for (const QString& part : read.fonts[f.fontId])
            if (!defaultParts.contains(part))
                parts.append(part);
    if (f.fillId >= kFirstDescribedFill && f.fillId < read.fills.size() && read.fills[f.fillId])
        parts.append(*read.fills[f.fillId]);
    if (f.numFmtId != 0)
        parts.append(QStringLiteral("format ") + codeText(f.numFmtId, read));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

} // namespace

const QHash<qint64, QString>& builtInFormatCodes() {
    static const QHash<qint64, QString> codes{
        {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},
        {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},
        {11, QStringLiteral("0.00E+00")},
        {14, QStringLiteral("m/d/yyyy")},
        {22, QStringLiteral("m/d/yyyy h:mm")},
        {49, QStringLiteral("@")},
    };
    return codes;
}

QList<Style> readStyles(QByteArrayView bytes) {
    const StylesRead read = parseStyles(bytes);
    // What the first font sets is what every cell has; only the rest is news.
    QSet<QString> defaultParts;
    if (!read.fonts.isEmpty())
        defaultParts = QSet<QString>(read.fonts.first().begin(), read.fonts.first().end());
    QList<Style> styles;
    styles.reserve(read.cellFormats.size());
    for (const CellFormat& f : read.cellFormats)
        styles.append({.format = formatOf(f.numFmtId, read),
                       .description = descriptionOf(f, read, defaultParts)});
    return styles;
}

} // namespace vellumet::XLSXReader
