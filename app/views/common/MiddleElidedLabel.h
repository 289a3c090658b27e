#pragma once

// A plain-text label for file names: at most `maxLines` lines, and when the
// name does not fit it is shortened in the middle, so its start and its
// extension stay visible. It wraps anywhere (file names rarely have spaces),
// or, for a sentence that holds a file name, between words and anywhere in
// a word longer than the line; it never grows past its line count. The text
// is kept whole (text()); only the drawing is shortened.

#include <QTextOption>
#include <QWidget>

namespace vellumet::views {

class MiddleElidedLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    MiddleElidedLabel(int maxLines, Qt::Alignment alignment, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // QTextOption::WrapAnywhere (the default) or WrapAtWordBoundaryOrAnywhere.
    void setWrapMode(QTextOption::WrapMode mode);
    // The lines as drawn at `width`: the name shortened in the middle until
    // it fits in the line count, then broken where each line is full.
    QStringList shownLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList wrapped(const QString& text, int width) const;

    int maxLines_;
    Qt::Alignment alignment_;
    QTextOption::WrapMode wrapMode_ = QTextOption::WrapAnywhere;
    QString text_;
};

} // namespace vellumet::views
