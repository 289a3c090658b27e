// The PDF library makes its process-wide colour profiles the first time a
// page is drawn, unguarded. This binary stands in for the library's maker of
// the sRGB profile (the library calls it through the dynamic linker, which
// finds this definition first): it counts the profiles made and, while a
// test asks, holds each maker long enough that every thread drawing its first
// page meanwhile makes one too. CTest runs each test in a process of its
// own, so the test below draws the process's first pages.

#include "pdf/PDFReader.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <thread>

namespace {

std::atomic<int> sRGBProfilesMade{0};
std::atomic<bool> holdProfileMakers{false};

} // namespace

extern "C" void* cmsCreate_sRGBProfile() {
    using Make = void* (*)();
    static const auto real = reinterpret_cast<Make>(dlsym(RTLD_NEXT, "cmsCreate_sRGBProfile"));
    ++sRGBProfilesMade;
    if (holdProfileMakers)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return real();
}

namespace {

using namespace vellumet;

QByteArray pagesOfText(int count) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        QPainter painter(&writer);
        for (int page = 1; page <= count; ++page) {
            if (page > 1)
                writer.newPage();
            painter.drawText(QPointF(72, 72), QStringLiteral("Page %1 of the report.").arg(page));
        }
    }
    return bytes;
}

TEST(PdfDrawingSetup, PagesFirstDrawnOnSeveralThreadsAtOnceMakeTheLibrarysProfilesOnce) {
    // Enough pages for several threads, each opening the document itself.
    const int threads = 4;
    const QByteArray pdf = pagesOfText(threads * PDFReader::limits::pagesPerThread);
    const bool ocr = false;
    const int madeBefore = sRGBProfilesMade;
    holdProfileMakers = true;
    const ExtractedDocument doc =
        PDFReader::read(pdf, QStringLiteral("Report.pdf"), ocr, {}, threads);
    holdProfileMakers = false;
    EXPECT_LE(sRGBProfilesMade - madeBefore, 1);
    ASSERT_FALSE(doc.blocks.isEmpty());
    EXPECT_EQ(doc.blocks.last().text, QStringLiteral("Page 32 of the report."));
}

} // namespace
