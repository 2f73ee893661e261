/*
 * Shows a segment's words as chips in a flow layout and turns pointer activity on them into split
 * requests. Each WordChip only reports enter, leave and click along with its index. The view keeps
 * the single hovered index, toggles the chips' highlight flags and paints the split bar itself. A
 * click on word k reaches the callback as "split before word k".
 */
#include "views/transcription/SplittableTextView.h"

#include "CorvelColor.h"
#include "CorvelTooltip.h"
#include "CorvelTypography.h"
#include "transcription/SegmentEditing.h"
#include "views/components/FlowLayout.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace {
// One word: reports the pointer and clicks to its view.
class WordChip : public QLabel {
public:
    WordChip(const QString& word, int index, SplittableTextView* owner)
        : QLabel(word, owner), m_index(index), m_owner(owner)
    {
        setFont(corvel::corvelFont(14, corvel::CorvelFontWeight::regular).font());
        setContentsMargins(2, 1, 2, 1);
        setTextFormat(Qt::PlainText);
        corvel::setTextColor(this, corvel::Color::white());
        // Word 0 gets no hand cursor or tooltip, because splitting before it would leave an empty
        // first part; the view ignores index 0 too.
        if (index >= 1) {
            setCursor(Qt::PointingHandCursor);
            corvel::CorvelTooltip::install(this, QStringLiteral("Click to split here"));
        }
    }
    bool highlighted = false;

protected:
    void enterEvent(QEnterEvent* event) override
    {
        QLabel::enterEvent(event);
        m_owner->wordEntered(m_index);
    }
    void leaveEvent(QEvent* event) override
    {
        QLabel::leaveEvent(event);
        m_owner->wordLeft(m_index);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A click counts only if the button is released inside the chip, so dragging off the word
        // cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_owner->wordClicked(m_index);
    }
    void paintEvent(QPaintEvent* event) override
    {
        // The rounded orange fill is painted under the text, which QLabel draws afterwards.
        if (highlighted) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 2, 2);
            painter.fillPath(path, corvel::withOpacity(corvel::Color::orange(), 0.3));
        }
        QLabel::paintEvent(event);
    }

private:
    int m_index;
    SplittableTextView* m_owner;
};
}

SplittableTextView::SplittableTextView(const QString& text, std::function<void(int)> onSplitAt, QWidget* parent)
    : QWidget(parent)
    , m_onSplitAt(std::move(onSplitAt))
{
    auto* flow = new FlowLayout(4, this);
    flow->setContentsMargins(0, 0, 0, 0);
    const QStringList words = SegmentEditing::words(text);
    for (int k = 0; k < words.size(); ++k) {
        // Chip k carries index k, which matches its position in m_chips, where the view's handlers
        // look it up.
        auto* chip = new WordChip(words.at(k), k, this);
        chip->setAccessibleName(words.at(k));
        m_chips.append(chip);
        flow->addWidget(chip);
    }
}

int SplittableTextView::wordCount() const { return static_cast<int>(m_chips.size()); }

// An out-of-range index gives nullptr.
QLabel* SplittableTextView::wordChip(int index) const { return m_chips.value(index, nullptr); }

void SplittableTextView::wordEntered(int index)
{
    if (index < 1)
        return;
    // The new word's enter can arrive before the old word's leave, so the previous highlight is
    // cleared here; wordLeft then ignores the late leave.
    if (m_hovered)
        static_cast<WordChip*>(m_chips.at(*m_hovered))->highlighted = false;
    m_hovered = index;
    static_cast<WordChip*>(m_chips.at(index))->highlighted = true;
    // The view repaints for the bar, and the chip repaints for its highlight.
    update();
    m_chips.at(index)->update();
}

void SplittableTextView::wordLeft(int index)
{
    if (m_hovered != index)
        return;
    static_cast<WordChip*>(m_chips.at(index))->highlighted = false;
    m_chips.at(index)->update();
    m_hovered.reset();
    update();
}

void SplittableTextView::wordClicked(int index)
{
    // In "the big red car", a click on "red" calls m_onSplitAt(2).
    if (index >= 1 && m_onSplitAt)
        m_onSplitAt(index);
}

void SplittableTextView::paintEvent(QPaintEvent*)
{
    if (!m_hovered)
        return;
    // Chip geometry is in this widget's coordinates; the 2-pixel bar sits 4 pixels left of the
    // chip, in the gap that the flow spacing leaves.
    const QRect chip = m_chips.at(*m_hovered)->geometry();
    QPainter painter(this);
    painter.fillRect(QRectF(chip.left() - 4, chip.top(), 2, chip.height()), corvel::Color::orange());
}

void SplittableTextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Raises the minimum height to what the wrapped rows need at the current width, and only when
    // that value is positive and has changed.
    if (layout() && layout()->hasHeightForWidth()) {
        const int height = layout()->heightForWidth(width());
        if (height > 0 && height != minimumHeight())
            setMinimumHeight(height);
    }
}
