#pragma once

// The spreadsheet comparison's number tolerance as a text field, one widget
// for the sheet window's header and the settings window, so the two never
// drift apart. It shows the model's tolerance in the current locale, takes
// a typed value when editing ends (text that is not a valid tolerance puts
// the stored value back), and follows the model's options and the locale.

#include <QLineEdit>
#include <QString>

namespace vellumet::models {
class SheetModel;
}

namespace vellumet::views {

// The tolerance as the field shows it in the current locale: at most six
// fraction digits, no trailing zeros ("0,5" in German).
QString toleranceText(double tolerance);

class ToleranceField : public QLineEdit {
    Q_OBJECT

public:
    explicit ToleranceField(models::SheetModel* sheets, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void entered();
    void showTolerance();

    models::SheetModel* sheets_;
};

} // namespace vellumet::views
