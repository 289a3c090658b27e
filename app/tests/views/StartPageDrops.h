#pragma once

// What the start page tests share: seams that run jobs at once and take
// .csv files for spreadsheets, and a drag and drop onto one slot.

#include "models/AppModel.h"
#include "tests/models/ModelFakes.h"
#include "views/common/DropSlotWidget.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

namespace vellumet::views::testing {

inline models::Seams startPageSeams() {
    models::Seams s{.runner = std::make_shared<models::testing::ImmediateRunner>()};
    // Which files are spreadsheets is all a start page needs to know.
    s.services.isSpreadsheet = [](const QUrl& url) { return url.fileName().endsWith(".csv"); };
    return s;
}

// Drags `urls` onto `slot` and drops them there if the slot takes the drag;
// says whether the drop was accepted, after the queued calls.
inline bool dropOnSlot(DropSlotWidget* slot, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slot, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slot, &event);
    QApplication::processEvents();
    return event.isAccepted();
}

} // namespace vellumet::views::testing
