/*
 * Checks how changes are scored, grouped and turned into summary lines, with a scripted model in
 * place of a real one. The scoring and grouping tests call the static functions directly, while
 * the later ones run summarize and look at both the lines and the requests the model recorded.
 * Requests matter as much as texts, because only groups with a changed value may ask for a name.
 * The last test sends the output of the real Comparer down the same path.
 */
#include "SummaryTestSupport.h"
#include "compare/Comparer.h"
#include "on-device-model/fakes/FakeModel.h"

#include <gtest/gtest.h>

using namespace vellumet;
using namespace std::chrono_literals;

namespace {

using CS = ChangeSummarizer;

// A paragraph edit replacing one word with another of `length` letters.
Change wordEdit(int id, int length, BlockKind kind = BlockKind::paragraph()) {
    // Each segment carries its leading space, so the edit counts 4 characters for " old" and
    // length + 1 for the new word. A length of 0 still leaves one added space and a score of 5.
    const QString word(length, QLatin1Char('x'));
    return edited(id, "Before old after", "Before " + word + " after",
                  {same("Before"), removed(" old"), added(" " + word), same(" after")}, {}, kind);
}

// A paragraph whose only change is the notice period, 30 days becoming 45.
Change noticePeriod(int id) {
    return edited(id, "Notice of 30 days.", "Notice of 45 days.",
                  {same("Notice of"), removed(" 30", true), added(" 45", true), same(" days.")},
                  {value("30", "45")});
}

QList<int> ids(const QList<Change>& changes) {
    QList<int> list;
    for (const Change& c : changes)
        list.append(c.id);
    return list;
}

// The outer order is the rank of the groups, and within a group the lead comes first, so the
// expected lists check both.
QList<QList<int>> groupIds(const QList<Change>& changes) {
    QList<QList<int>> list;
    for (const QList<Change>& g : CS::groups(changes))
        list.append(ids(g));
    return list;
}

std::shared_ptr<FakeModel> answering(const QString& json) {
    return std::make_shared<FakeModel>(FakeModel::Script{.reply = FakeModel::answer(json)});
}

std::shared_ptr<FakeModel> failing(AIFailure::Kind kind) {
    return std::make_shared<FakeModel>(
        FakeModel::Script{.reply = FakeModel::failure(AIFailure(kind, "scripted"))});
}

// testNouns() hands out an object that it keeps, so the shared pointer gets a deleter that does
// nothing; the default one would delete an object it does not own.
CS summarizer(std::shared_ptr<const AIModel> model) {
    return CS(std::move(model), 20s, std::shared_ptr<const NounTagger>(&testNouns(), [](auto*) {}));
}

TEST(ChangeSummarizer, Importance) {
    // Changed characters count the spacing of each segment: " old" and " xxxxx".
    EXPECT_EQ(CS::importance(wordEdit(0, 5)), 4 + 6);
    // A changed value adds 10000 to the changed characters, here " 30" and " 45" with 3 each. A
    // header then loses 20000, which puts it at -9994, below even an edit that adds a single
    // space.
    EXPECT_EQ(CS::importance(noticePeriod(0)), 10000 + 3 + 3);
    Change headerDate = noticePeriod(0);
    headerDate.old->kind = BlockKind::header();
    headerDate.new_->kind = BlockKind::header();
    EXPECT_EQ(CS::importance(headerDate), 10000 + 6 - 20000);
    EXPECT_LT(CS::importance(headerDate), CS::importance(wordEdit(1, 0)));
    const Change cell = edited(0, "a", QString(99, 'y') + "a", {added(QString(100, 'y'))}, {},
                               BlockKind::tableCell(1, 1, 1));
    // A table cell loses 500, so 100 added characters come to -400.
    EXPECT_EQ(CS::importance(cell), -400);
    EXPECT_LT(CS::importance(cell), CS::importance(wordEdit(1, 0)));
    Change huge = wordEdit(0, 20000);
    // The 20005 changed characters are capped at 9000, which keeps length alone from outranking a
    // changed value.
    EXPECT_EQ(CS::importance(huge), 9000);
}

TEST(ChangeSummarizer, GroupsRankStablyAndGatherRepeatedValues) {
    // Equal scores keep the comparison's order.
    EXPECT_EQ(groupIds({wordEdit(0, 3), wordEdit(1, 5), wordEdit(2, 3)}),
              (QList<QList<int>>{{1}, {0}, {2}}));

    // Three paragraphs with the same value change form one group; a fourth,
    // reworded too, ranks first and leads it.
    const Change reworded =
        edited(3, "Notice of 30 days in writing.", "Notice of 45 days by letter.",
               {same("Notice of"), removed(" 30", true), added(" 45", true), same(" days"),
                removed(" in writing."), added(" by letter.")},
               {value("30", "45")});
    // The reworded paragraph scores 10029, from 6 characters of numbers, 12 of " in writing." and
    // 11 of " by letter.", against 10006 for the others. It therefore leads, and the rest follow
    // in their original order.
    EXPECT_EQ(
        groupIds({noticePeriod(0), wordEdit(1, 2), noticePeriod(2), reworded, noticePeriod(4)}),
        (QList<QList<int>>{{3, 0, 2, 4}, {1}}));

    // A candidate joins when its values are among the lead's, not the reverse.
    const Change both = edited(0, "Fee 5% rent $40", "Fee 6% rent $50", {same("Fee")},
                               {value("5%", "6%"), value("$40", "$50")});
    const Change one = edited(1, "Fee 5%", "Fee 6%", {same("Fee")}, {value("5%", "6%")});
    EXPECT_EQ(groupIds({both, one}), (QList<QList<int>>{{0, 1}}));
    Change bigOne = one;
    // These segments change 3 + 3 + 22 = 28 characters, so the change scores 10028 and passes the
    // one with two values, whose bonus is counted once. As lead it has only the 5% value, so the
    // change that also has the rent value cannot join it.
    bigOne.segments = {removed(" 5%", true), added(" 6%", true), same(QString(40, 'z'))};
    bigOne.segments.append(removed(QString(20, ' ') + "5%", true));
    EXPECT_EQ(groupIds({both, bigOne}), (QList<QList<int>>{{1}, {0}}));

    // Seven candidates give five groups; absorbed changes do not count.
    QList<Change> many;
    // The words shrink from 10 to 4 letters, so ids 0 to 3 follow the value group in that order
    // and ids 4 to 6 fall beyond the fifth place.
    for (int i = 0; i < 7; ++i)
        many.append(wordEdit(i, 10 - i));
    many.append(noticePeriod(7));
    many.append(noticePeriod(8));
    EXPECT_EQ(groupIds(many), (QList<QList<int>>{{7, 8}, {0}, {1}, {2}, {3}}));
}

TEST(ChangeSummarizer, FewChangesGiveNoLinesAndNoRequest) {
    // The model has a usable name ready, so an empty request list shows that it was not asked,
    // rather than that its answer was dropped.
    const auto model = answering(R"({"names":["late fee"]})");
    EXPECT_TRUE(summarizer(model).summarize(comparisonOf({})).isEmpty());
    EXPECT_TRUE(summarizer(model).summarize(comparisonOf({lateFee()})).isEmpty());
    EXPECT_TRUE(model->requests().isEmpty());
}

TEST(ChangeSummarizer, PlainEditsGiveTheFiveLargest) {
    const auto model = answering("{}");
    QList<Change> edits;
    for (int length : {3, 9, 5, 1, 7, 8})
        edits.append(wordEdit(0, length));
    const QList<SummaryPoint> lines = summarizer(model).summarize(comparisonOf(edits));
    QList<QList<int>> changes;
    for (const SummaryPoint& p : lines) {
        EXPECT_EQ(p.style, SummaryPoint::Style::plain);
        changes.append(p.changes);
    }
    // All edits were made with id 0, so these ids are their positions in the comparison. They
    // stand for lengths 9, 8, 7, 5 and 3; the edit of length 1 is left out.
    EXPECT_EQ(changes, (QList<QList<int>>{{1}, {5}, {4}, {2}, {0}}));
    EXPECT_TRUE(model->requests().isEmpty());
}

TEST(ChangeSummarizer, SameTextsAreKeptOnce) {
    const Change a = insertedParagraph(0, "Same words");
    const Change b = insertedParagraph(1, "Same words");
    const QList<SummaryPoint> lines = summarizer(answering("{}")).summarize(comparisonOf({a, b}));
    ASSERT_EQ(lines.size(), 1);
    // The repeated line is dropped whole, and its change is not added to the line that stays.
    EXPECT_EQ(lines[0].changes, QList<int>{0});
}

TEST(ChangeSummarizer, NamesAskedOncePerValueGroup) {
    const auto model = answering(R"({"names":["late fee"]})");
    const QList<SummaryPoint> lines =
        summarizer(model).summarize(comparisonOf({lateFee(), wordEdit(1, 4)}));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], (SummaryPoint{.text = "The late fee: from 5% to 6%.",
                                      .changes = {0},
                                      .style = SummaryPoint::Style::values}));
    const QList<AIRequest> requests = model->requests();
    // Two lines but one request: the word edit has no changed value and needs no name.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].instructions, CS::nameInstructions);
    EXPECT_EQ(requests[0].prompt, CS::namePrompt(lateFee()));
    EXPECT_EQ(requests[0].schema, CS::nameSchema(1));
    EXPECT_EQ(requests[0].maxTokens, CS::nameAnswerTokens);
}

TEST(ChangeSummarizer, FailedRequestsCostNamesOrTheSummary) {
    const Comparison comparison = comparisonOf({lateFee(), wordEdit(1, 4)});
    // An answer that cannot be decoded costs only the name, and the line falls back to quoting the
    // old and new words. A timeout or a cancellation, tested next, ends the whole summary and
    // reaches the caller with its kind intact.
    const QList<SummaryPoint> unnamed =
        summarizer(failing(AIFailure::Kind::decoding)).summarize(comparison);
    ASSERT_EQ(unnamed.size(), 2);
    EXPECT_EQ(unnamed[0].text,
              "\u201Cfee of 5% applies\u201D \u2192 \u201Cfee of 6% applies\u201D.");

    for (const AIFailure::Kind kind : {AIFailure::Kind::timeout, AIFailure::Kind::cancelled}) {
        try {
            summarizer(failing(kind)).summarize(comparison);
            ADD_FAILURE() << "no failure thrown";
        } catch (const AIFailure& f) {
            EXPECT_EQ(f.kind, kind);
        }
    }

    // A stop requested before the request is a cancellation.
    std::stop_source stop;
    // The model has an answer ready, so the failure can only come from the stop.
    stop.request_stop();
    EXPECT_THROW(summarizer(answering("{}")).summarize(comparison, stop.get_token()), AIFailure);
}

TEST(ChangeSummarizer, EndToEndOverTheRealComparer) {
    const ExtractedDocument old = plainDocument(
        {"A late fee of 5% applies.", "The office closes at noon.", "Payment is due in 30 days."});
    const ExtractedDocument now = plainDocument(
        {"A late fee of 6% applies.", "The office closes at one.", "Payment is due in 45 days."});
    const Comparison comparison = Comparer::compare(old, now, CompareOptions{});
    const auto model = answering(R"({"names":["late fee"]})");
    const QList<SummaryPoint> lines = summarizer(model).summarize(comparison);
    QStringList texts;
    for (const SummaryPoint& p : lines)
        texts.append(p.text);
    // The office edit is second in the document but last here, since it changes no value, and its
    // line is the change's own summary.
    EXPECT_EQ(texts, (QStringList{"The late fee: from 5% to 6%.",
                                  "\u201Cin 30 days\u201D \u2192 \u201Cin 45 days\u201D.",
                                  comparison.changes()[1].summary()}));
    // One request for each of the two value groups. Both get the same "late fee" answer, yet the
    // line about days keeps its quoted form.
    EXPECT_EQ(model->requests().size(), 2);
}

} // namespace
