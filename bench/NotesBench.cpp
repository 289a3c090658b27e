// The release-notes conversion on the texts an update feed could send: 160 KB
// of unclosed <script> tags and a 64 KB ordinary notes page, each beside the
// one regular expression the conversion no longer uses for scripts and
// styles. Prints one key=value line per figure (milliseconds, best of three).
//
//   bench_notes

#include "Measure.h"
#include "update-banner/banner/UpdateBannerLogic.h"

#include <QRegularExpression>
#include <cstdio>

using namespace vellumet::UpdateBannerKit;
using namespace vellumet::bench;

namespace {

constexpr int kRuns = 3;

QString unclosedScripts(qsizetype bytes) {
    QString s;
    while (s.size() < bytes)
        s += QStringLiteral("<script>");
    return s;
}

QString ordinaryNotes(qsizetype bytes) {
    QString s = QStringLiteral("<h2>Version 2.0</h2><ul>");
    for (int k = 0; s.size() < bytes; ++k)
        s += QStringLiteral("<li>Fix %1 &mdash; tables with merged cells &amp; notes no longer "
                            "lose their <b>bold</b> text&nbsp;runs.</li>")
                 .arg(k);
    return s + QStringLiteral("</ul><p>Thanks &#x2014; the team.</p>");
}

} // namespace

int main() {
    static const QRegularExpression scripts(QStringLiteral("<(script|style)[^>]*>.*?</\\1>"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    const struct {
        const char* name;
        QString html;
    } inputs[] = {{"unclosed_scripts_160k", unclosedScripts(160 * 1024)},
                  {"ordinary_notes_64k", ordinaryNotes(64 * 1024)}};
    for (const auto& input : inputs) {
        const double notes = bestWallMs(
            kRuns, [&] { (void)UpdateBannerLogic::notesText(input.html, std::nullopt); });
        const double regex = bestWallMs(kRuns, [&] {
            QString copy = input.html;
            copy.remove(scripts);
        });
        std::printf("%s_notes_text_ms=%.2f\n", input.name, notes);
        std::printf("%s_script_expression_ms=%.2f\n", input.name, regex);
    }
    return 0;
}
