#pragma once

// Fakes of the models' seams: runners that finish jobs at once or when a
// test says so, file panels that answer from a queue, a printer that
// records what it was asked to print, and services that answer without the
// library.

#include "models/FileDialogs.h"
#include "models/Printer.h"
#include "models/Runner.h"
#include "models/Seams.h"

#include <QList>
#include <deque>
#include <vector>

namespace vellumet::models::testing {

// Runs the work and its finishing step inside start().
class ImmediateRunner final : public Runner {
public:
    void start(Work work) override {
        if (Finish finish = work())
            finish();
    }
};

// Keeps jobs until the test finishes them, one by one, in any order.
class QueuedRunner final : public Runner {
public:
    void start(Work work) override { jobs_.push_back(std::move(work)); }

    size_t pending() const { return jobs_.size(); }
    // Runs job `index` (in start order among those still waiting) to its end.
    void finish(size_t index) {
        Work work = std::move(jobs_.at(index));
        jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(index));
        if (Finish finish = work())
            finish();
    }
    void finishAll() {
        while (!jobs_.empty())
            finish(0);
    }

private:
    std::vector<Work> jobs_;
};

// Records requests; answers from a queue, none (cancelled) when it is empty.
class FakeFileDialogs final : public FileDialogs {
public:
    std::deque<std::optional<QUrl>> answers;
    QList<FileRequest> opened;
    QList<FileRequest> saved;

    std::optional<QUrl> openFile(const FileRequest& request) override {
        opened << request;
        return next();
    }
    std::optional<QUrl> saveFile(const FileRequest& request) override {
        saved << request;
        return next();
    }

private:
    std::optional<QUrl> next() {
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Records every report it is asked to print.
class FakePrinter final : public Printer {
public:
    struct Printed {
        StyledText report;
        QString title;
    };
    QList<Printed> printed;

    void print(const StyledText& report, const QString& title) override {
        printed << Printed{.report = report, .title = title};
    }
};

} // namespace vellumet::models::testing
