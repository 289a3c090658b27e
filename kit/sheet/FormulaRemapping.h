#pragma once

// A formula of an original cell re-expressed in the revised sheet's
// coordinates, through the row and column maps of a sheet comparison. Pure;
// never fails; text that is not understood is copied as written.

#include "workbook/FormulaText.h"

namespace vellumet {

namespace SheetComparer {
struct Builder;
}

namespace FormulaText {

// Every reference mapped by SheetComparer::Builder::mapReference; a
// reference it declines stays as written.
QString remapped(QStringView formula, const SheetComparer::Builder& builder);

} // namespace FormulaText
} // namespace vellumet
