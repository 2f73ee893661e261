#pragma once
// A segment's text as a row of words that wraps (FlowLayout, spacing 4). Every word but the
// first can be clicked to split the segment before it; the word under the pointer is
// highlighted and a bar marks the split position in the gap before it.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

class SplittableTextView : public QWidget {
    Q_OBJECT
public:
    SplittableTextView(const QString& text, std::function<void(int)> onSplitAt, QWidget* parent = nullptr);

    int wordCount() const;
    QLabel* wordChip(int index) const;
    std::optional<int> hoveredWordIndex() const { return m_hovered; }
    // The pointer entered or left word k (what the chips report).
    void wordEntered(int index);
    void wordLeft(int index);
    void wordClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Keeps the height of the wrapped rows: the rows above may not ask for it.
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void(int)> m_onSplitAt;
    QList<QLabel*> m_chips;
    std::optional<int> m_hovered;
};
