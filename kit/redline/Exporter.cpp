/*
 * Builds the export error, keeping its message both as a QString and as UTF-8, the latter made
 * from the member because the parameter is already moved from.
 */
#include "redline/Exporter.h"

namespace vellumet {

ExportError::ExportError(QString message)
    : message_(std::move(message)), utf8_(message_.toStdString()) {}

} // namespace vellumet
