/*
 * Fills the shared start page with the wording and actions for documents and keeps it in step with
 * AppModel. The page's actions go out as calls to the model. The model's change signals come back
 * to refreshSlot and refreshCompare, which read the documents afresh instead of keeping a copy
 * here.
 */
#include "views/documents/StartView.h"

#include "views/common/DropSlotWidget.h"
#include "views/documents/DocumentTexts.h"

#include <QLabel>
#include <QPushButton>

namespace vellumet::views {

using models::AppModel;
using models::CompareMode;
using models::Side;
using models::Then;

namespace {

constexpr int kIntroductionWidth = 560;

// A free function because its result is an argument to the base class constructor, which runs
// before StartView's own members exist. The callbacks hold the bare model pointer, so the model
// must outlive the page.
StartPageSetup documentsSetup(AppModel* model) {
    return {
        .heading = QStringLiteral("Compare two versions of a document"),
        .introduction = QStringLiteral(
            "Word (.docx), PDF or plain text, in any mix. See every insertion, deletion and moved "
            "paragraph, with changed numbers, dates and amounts picked out."),
        .introductionWidth = kIntroductionWidth,
        .samplesTitle = QStringLiteral("Try the Sample Documents"),
        .choose = [model](Side side) { model->choose(side); },
        .load = [model](const QUrl& file, Side side) { model->load(file, side, Then::compare); },
        .loadSamples = [model] { model->loadSampleDocuments(); },
        .compare = [model] { model->compare(); },
    };
}

} // namespace

StartView::StartView(AppModel* model, QWidget* parent)
    : StartPage(model, documentsSetup(model), parent),
      switch_(new QPushButton(QStringLiteral("Comparing spreadsheets? Switch to Spreadsheets"))) {
    addSmallPrint(secondaryLabel(
                      QStringLiteral(
                          "Compares the text. Page layout, images and formatting aren’t compared."),
                      TextStyle::callout, widget()),
                  Qt::AlignHCenter);
    switch_->setFlat(true);
    switch_->setCursor(Qt::PointingHandCursor);
    switch_->setFont(textFont(TextStyle::callout));
    addSmallPrint(switch_, Qt::AlignHCenter);
    setTextColor(switch_, WindowColor::accent);

    connect(switch_, &QPushButton::clicked, this,
            [this] { model_->setCompareMode(CompareMode::spreadsheets); });
    connect(model_, &AppModel::originalChanged, this, [this] {
        refreshSlot(Side::original);
        refreshCompare();
    });
    connect(model_, &AppModel::revisedChanged, this, [this] {
        refreshSlot(Side::revised);
        refreshCompare();
    });
    // The signals report later changes only, so documents the model already holds are read once
    // here.
    refreshSlot(Side::original);
    refreshSlot(Side::revised);
    refreshCompare();
}

void StartView::refreshSlot(Side side) {
    slot(side)->setContent(documentSlotContent(side, model_->document(side).get()));
}

// Needs both sides: with an original but no revised document, the page is told it is not ready.
void StartView::refreshCompare() {
    setCompareReady(model_->original() && model_->revised());
}

} // namespace vellumet::views
