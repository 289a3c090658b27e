#pragma once

#include <QByteArray>
#include <QList>

// A PDF written by hand from its objects (numbered from 1), with a correct
// cross-reference table; `trailer` goes inside the trailer dictionary. For
// files no PDF writer would make.
inline QByteArray handPdf(const QList<QByteArray>& objects,
                          const QByteArray& trailer = "/Root 1 0 R") {
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " " + trailer +
           " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}
