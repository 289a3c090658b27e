#pragma once

// The product word used in titles, reports and messages; the one place it
// is spelled.

#include <QString>

namespace vellumet::Brand {

inline const QString name = QStringLiteral("Vellumet");

} // namespace vellumet::Brand
