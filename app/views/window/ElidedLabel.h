#pragma once
// A one-line label that ends in "…" when its text is wider than the space it is given, instead
// of cutting the text off mid-word. text() keeps the whole text (and so does the accessible name).
#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
