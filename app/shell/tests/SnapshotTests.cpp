#include "shell/DisplayCheck.h"
#include "shell/MainWindow.h"
#include "shell/Snapshots.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumet::shell;

namespace {

// The walk reads and compares the samples in a sanitizer build.
constexpr int kWalkTimeoutMs = 240'000;

// The bands of the picture that must show something in every state: the
// menu bar and toolbar, and below them where a start page's title or a
// comparison's header and first rows stand.
const QRect kTopBand(0, 0, kDefaultWindowSize.width(), 56);
const QRect kUpperContent(0, 56, kDefaultWindowSize.width(), 344);

// The size of the window a state shows: the main window unless named; a
// height of 0 is the content's.
QSize windowSize(const QString& state) {
    if (state.startsWith("settings-"))
        return {560, 0}; // as tall as its taller tab
    if (state == "more-apps")
        return {440, 400};
    return kDefaultWindowSize;
}

TEST(Snapshots, EveryStateOfTheWindowDraws) {
    QTemporaryDir dir;
    QProcess app;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Without it the program sets it and starts itself again.
    environment.remove("OMP_THREAD_LIMIT");
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(VELLUMET_EXECUTABLE, {"--snapshot", dir.path()});
    ASSERT_TRUE(app.waitForFinished(kWalkTimeoutMs));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);

    for (const SnapshotState& state : snapshotStates()) {
        const QImage image(dir.filePath(state.name + ".png"));
        ASSERT_FALSE(image.isNull()) << state.name.toStdString();
        const QSize expected = windowSize(state.name);
        EXPECT_EQ(image.width(), expected.width()) << state.name.toStdString();
        if (expected.height() > 0)
            EXPECT_EQ(image.height(), expected.height()) << state.name.toStdString();
        EXPECT_GE(colourCount(image, kDrawnColourCount), kDrawnColourCount)
            << state.name.toStdString();
        if (windowSize(state.name) != kDefaultWindowSize)
            continue; // the bands are the main window's
        for (const QRect& band : {kTopBand, kUpperContent})
            EXPECT_GE(colourCount(image.copy(band), kDrawnColourCount), kDrawnColourCount)
                << state.name.toStdString() << " at y " << band.top();
    }
}

// Without a display the toolkit would abort the process; the snapshot run
// says what it needs and fails instead.
TEST(Snapshots, WithoutADisplayTheRunSaysSoAndFails) {
    QTemporaryDir dir;
    QProcess app;
    auto environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "OMP_THREAD_LIMIT"})
        environment.remove(name);
    app.setProcessEnvironment(environment);
    app.start(VELLUMET_EXECUTABLE, {"--snapshot", dir.path()});
    ASSERT_TRUE(app.waitForFinished(kWalkTimeoutMs));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(app.readAllStandardError()).trimmed(),
              snapshotNeedsDisplayMessage());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(Snapshots, ABlankWindowCountsAsNotDrawn) {
    QImage blank(64, 64, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(colourCount(blank, kDrawnColourCount), 1);
    for (int i = 0; i < 40; ++i)
        blank.setPixel(i, 0, qRgb(i, i, i));
    EXPECT_EQ(colourCount(blank, kDrawnColourCount), kDrawnColourCount) << "counted to the limit";
}

} // namespace
