#pragma once

// Opening an Excel workbook package (.xlsx, .xlsm) held in memory: its ZIP
// entries, its sheets in workbook order with the paths of their worksheet
// parts, the shared strings, the cell styles and the date system. Worksheets
// themselves are not read here.
//
// Failures are ReadError with one sentence for the user naming the
// workbook, PartUnreadable for a part that is not XML, or a damaged entry's
// ZipReader::Failure passed on unchanged. The package keeps no reference to
// the bytes it was opened from.

#include "xlsx/NumberFormat.h"
#include "xlsx/Styles.h"
#include "zip/ZipReader.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace vellumet::XLSXReader {

// One sheet as the workbook part lists it.
struct Sheet {
    QString name; // as the workbook gives it, case and spacing kept
    // Of its worksheet part, such as xl/worksheets/sheet1.xml; empty when the
    // workbook names no part of its own for it.
    QString path;

    friend bool operator==(const Sheet&, const Sheet&) = default;
};

struct Package {
    QList<ZipReader::Entry> entries;
    QList<Sheet> sheets;       // in workbook order, never empty
    QStringList sharedStrings; // indexed from 0
    QList<Style> styles;       // indexed by a cell's "s" attribute
    DateSystem dateSystem = DateSystem::from1900;
};

// Lists the package, finds its sheets through the workbook part and its
// relationships, and reads the shared strings and styles when present.
// `name` is the workbook's, for the sentences that name it.
Package openPackage(QByteArrayView bytes, const QString& name);

// One text per si element, the runs of rich text joined, each run's _xHHHH_
// escapes decoded (XStringEscapes); phonetic hints (rPh) are left out.
// Entries past XLSXLimits::maxStoredCells are not kept, so cells naming them
// show nothing.
QStringList readSharedStrings(QByteArrayView bytes);

// The package path a relationship target of the workbook names: "/xl/a.xml"
// is taken as it stands (less the "/"), anything else relative to "xl", with
// "." and ".." followed (worksheets/sheet2.xml gives xl/worksheets/sheet2.xml,
// ../xl/worksheets/a.xml gives xl/worksheets/a.xml).
QString resolveTarget(const QString& target);

} // namespace vellumet::XLSXReader
