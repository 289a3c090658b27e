#pragma once

// A row of exclusive segments, each a symbol and a title, of which one is
// chosen: the view and mode pickers of the toolbars. It keeps its natural
// size. Choosing a segment with the mouse or the keyboard emits activated()
// and currentIndexChanged(); setCurrentIndex (a model speaking) emits only
// currentIndexChanged(), and only for a different index. Each segment is a
// button with the segment's title as its accessible name and the name of
// its symbol in a property (symbolName); the control's own title is its
// accessible name.

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QButtonGroup;

namespace vellumet::views {

class SegmentButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString symbolName READ symbolName)

public:
    SegmentButton(const QString& title, const QString& symbolName, QWidget* parent = nullptr);

    QString symbolName() const { return symbolName_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbolName_;
};

class SegmentedControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)

public:
    struct Item {
        QString title;
        QString symbolName;
    };

    SegmentedControl(const QString& title, const QList<Item>& items, QWidget* parent = nullptr);

    int count() const { return int(buttons_.size()); }
    SegmentButton* segment(int index) const { return buttons_.value(index); }
    // -1 before anything is chosen.
    int currentIndex() const;
    // Out-of-range indexes are ignored.
    void setCurrentIndex(int index);

signals:
    void currentIndexChanged(int index);
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<SegmentButton*> buttons_;
    QButtonGroup* group_;
};

} // namespace vellumet::views
