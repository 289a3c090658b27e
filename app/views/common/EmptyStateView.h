#pragma once

// The placeholder of a list with nothing to show: a large symbol, a short
// title and a one-sentence description, centred. The symbol only decorates;
// the title and the description are read as they are shown. The owner
// changes the three together when the reason changes ("No matching changes"
// after a filter, "No differences" after a comparison).

#include <QWidget>

class QLabel;

namespace vellumet::views {

class SymbolView;

class EmptyStateView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString symbolName READ symbolName)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString description READ description)

public:
    EmptyStateView(const QString& title, const QString& symbolName, const QString& description,
                   QWidget* parent = nullptr);

    QString symbolName() const;
    QString title() const;
    QString description() const;
    void setContent(const QString& title, const QString& symbolName, const QString& description);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColors();

    SymbolView* symbol_;
    QLabel* title_;
    QLabel* description_;
};

} // namespace vellumet::views
