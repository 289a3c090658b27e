#include "views/common/ToleranceField.h"

#include "models/AppModel.h"
#include "models/SheetModel.h"

#include <QEvent>
#include <QLocale>

namespace vellumet::views {

namespace {

// Wide enough for a tolerance with six fraction digits.
constexpr int kToleranceWidth = 90;
// The tolerance is shown to a millionth: finer steps are below any
// spreadsheet's shown precision, and longer texts would not fit the field.
constexpr int kToleranceDigits = 6;

} // namespace

QString toleranceText(double tolerance) {
    const QLocale locale;
    QString text = locale.toString(tolerance, 'f', kToleranceDigits);
    const QString point = locale.decimalPoint();
    if (const qsizetype at = text.lastIndexOf(point); at >= 0) {
        qsizetype end = text.size();
        while (end > at + point.size() && text[end - 1] == locale.zeroDigit().front())
            --end;
        if (end == at + point.size())
            end = at;
        text.truncate(end);
    }
    return text;
}

ToleranceField::ToleranceField(models::SheetModel* sheets, QWidget* parent)
    : QLineEdit(parent), sheets_(sheets) {
    setPlaceholderText(QStringLiteral("0"));
    setFixedWidth(kToleranceWidth);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAccessibleName(QStringLiteral("Number tolerance"));
    connect(this, &QLineEdit::editingFinished, this, &ToleranceField::entered);
    connect(sheets_, &models::SheetModel::optionsChanged, this, &ToleranceField::showTolerance);
    showTolerance();
}

void ToleranceField::entered() {
    const QString typed = text().trimmed();
    // The shown text stands for the stored value even where it rounds it.
    if (typed == toleranceText(sheets_->options().tolerance))
        return;
    bool parsed = false;
    const double value = QLocale().toDouble(typed, &parsed);
    if (parsed && models::isValidTolerance(value)) {
        SheetCompareOptions options = sheets_->options();
        options.tolerance = value;
        sheets_->setOptions(options);
    }
    showTolerance();
}

void ToleranceField::showTolerance() {
    setText(toleranceText(sheets_->options().tolerance));
}

void ToleranceField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        showTolerance();
    QLineEdit::changeEvent(event);
}

} // namespace vellumet::views
