#pragma once
// One row of the keyword search lists: a script line's number, character and dialogue on one
// line, clickable, with an optional keyboard highlight.
#include "model/keywords/DialogueKeyword.h"

#include <QAbstractButton>
#include <QColor>
#include <functional>

class ScopedKeywordSearchRow : public QAbstractButton {
    Q_OBJECT
public:
    struct Metrics {
        double fontSize = 11;
        double columnSpacing = 6;
        double numberMinWidth = 34;
        double verticalPadding = 4;
        double horizontalPadding = 8;
        double cornerRadius = 4;
        double dialogueOpacity = 0.85;

        // The additional-title label picker's compact set.
        static Metrics compact() { return {10, 5, 30, 3, 6, 3, 0.75}; }
        bool operator==(const Metrics&) const = default;
    };

    ScopedKeywordSearchRow(const DialogueKeyword& keyword, const QColor& speakerColor, const Metrics& metrics,
                           bool isHighlighted, std::function<void()> action, QWidget* parent = nullptr);

    const DialogueKeyword& keyword() const { return m_keyword; }
    const Metrics& metrics() const { return m_metrics; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // The row's fill: the speaker colour at 0.3 highlighted, else at 0.1.
    QColor backgroundColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DialogueKeyword m_keyword;
    QColor m_speakerColor;
    Metrics m_metrics;
    bool m_highlighted;
};
