#include "shell/DesktopPrinter.h"

#include "base/Brand.h"
#include "base/Errors.h"
#include "styledtext/PdfPages.h"
#include "styledtext/PdfTextLayer.h"

#include <QFile>
#include <QFutureWatcher>
#include <QPrintDialog>
#include <QPrinter>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

namespace vellumet::shell {

namespace {

bool showPrintDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// Printed to a PDF file, the report's text layer is mended as an exported
// one is (PdfTextLayer); on paper it has none.
void mendPrintedFile(const QPrinter& printer) {
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return;
    QFile file(printer.outputFileName());
    if (!file.open(QIODevice::ReadWrite))
        return;
    const QByteArray made = file.readAll();
    const QByteArray mended = PdfTextLayer::withLetters(made);
    if (mended == made)
        return;
    file.resize(0);
    file.seek(0);
    file.write(mended);
}

} // namespace

DesktopPrinter::DesktopPrinter(QWidget* parent, Failed failed, Ask ask)
    : parent_(parent), failed_(std::move(failed)),
      ask_(ask ? std::move(ask) : Ask(showPrintDialog)) {}

QString DesktopPrinter::failureMessage() {
    return QStringLiteral("The change report could not be printed.");
}

void DesktopPrinter::print(const StyledText& report, const QString& title) {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setResolution(PdfPages::kResolution);
    printer->setDocName(title);
    printer->setCreator(Brand::name);
    if (!ask_(*printer, parent_))
        return;
    // Painting a printer off the main thread is what QPdfWriter does for
    // the exports: the print engines here write PDF (CUPS takes it whole).
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const bool drawn = watcher->result();
        watcher->deleteLater();
        if (!drawn && failed_)
            failed_(failureMessage());
        emit finished();
    });
    watcher->setFuture(QtConcurrent::run([printer, report, title] {
        try {
            PdfPages::drawPagesOnDevicePage(*printer, report, title);
            mendPrintedFile(*printer);
            return true;
        } catch (...) {
            return false;
        }
    }));
}

} // namespace vellumet::shell
