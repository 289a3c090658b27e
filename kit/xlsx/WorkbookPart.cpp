#include "xlsx/WorkbookPart.h"

#include "base/Errors.h"

namespace vellumet {

namespace {

ReadError partUnreadable(const XMLParseError& e) {
    return ReadError(QStringLiteral("Part of the workbook couldn’t be read (") + e.description() +
                     QStringLiteral(")."));
}

} // namespace

void parseWorkbookPart(QByteArrayView bytes, XMLEvents::OnStart onStart, XMLEvents::OnEnd onEnd) {
    try {
        parseXML(bytes, std::move(onStart), std::move(onEnd));
    } catch (const XMLParseError& e) {
        throw partUnreadable(e);
    }
}

} // namespace vellumet
