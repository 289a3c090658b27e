#pragma once

// The print panel the models print a report through. A report is handed
// over whole, as styled text with the title of its pages; the desktop's
// printer lives with the views and shows its panel modally, tests record
// what they were asked to print. A cancelled panel prints nothing and is
// no failure.

#include "styledtext/StyledText.h"

#include <QString>

namespace vellumet::models {

class Printer {
public:
    virtual ~Printer() = default;
    // Called on the main thread.
    virtual void print(const StyledText& report, const QString& title) = 0;
};

} // namespace vellumet::models
