#pragma once

// The desktop's print panel: QPrintDialog on a QPrinter at the PDF
// exports' resolution, then the report drawn on the paper the user chose,
// with print margins all round and the title in each page's footer. The
// panel is modal; the pages are drawn on a worker thread afterwards, so a
// report of thousands of pages never holds up the window. A cancelled panel
// prints nothing.

#include "models/Printer.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPrinter;

namespace vellumet::shell {

class DesktopPrinter final : public QObject, public models::Printer {
    Q_OBJECT

public:
    // Sets the printer up with the user; false when cancelled.
    using Ask = std::function<bool(QPrinter& printer, QWidget* parent)>;
    // Told the sentence for the user when the pages cannot be drawn.
    using Failed = std::function<void(const QString& message)>;

    // `parent`: the window the panel belongs to; none for a free panel.
    // `ask`: none shows QPrintDialog.
    explicit DesktopPrinter(QWidget* parent = nullptr, Failed failed = {}, Ask ask = {});

    void print(const StyledText& report, const QString& title) override;

    // The sentence when the pages of a report cannot be drawn.
    static QString failureMessage();

signals:
    // The pages of a print have been drawn, or drawing them failed.
    void finished();

private:
    QPointer<QWidget> parent_;
    Failed failed_;
    Ask ask_;
};

} // namespace vellumet::shell
