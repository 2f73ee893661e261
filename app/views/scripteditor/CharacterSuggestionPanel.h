#pragma once
// The chips of known character names below a character field: a header "KNOWN CHARACTERS", then
// the chips wrapped at 340 points in an area that grows up to 150 points and then scrolls, with a
// 22-point fade at its bottom while more is below. A frameless overlay on the field's window that
// never takes the focus.
#include <QScrollArea>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class SuggestionChip;

class CharacterSuggestionPanel : public QWidget {
    Q_OBJECT
public:
    explicit CharacterSuggestionPanel(QWidget* host);

    // Rebuilds the chips.
    void setNames(const QStringList& names, const QString& currentName);
    void setHighlightedIndex(std::optional<int> index);
    const QStringList& names() const { return m_names; }
    // Case-insensitive equality with the current name; never for an empty current name.
    static bool isCurrentValue(const QString& currentName, const QString& name);
    QList<SuggestionChip*> chips() const { return m_chips; }
    bool isScrolledToEnd() const { return m_scrolledToEnd; }
    int fadeHeight() const;

    std::function<void(const QString&)> onPick;
    std::function<void(int index, bool entered)> onHover; // the pointer entered or left a chip

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void updateFade();

    QStringList m_names;
    QString m_currentName;
    std::optional<int> m_highlighted;
    QList<SuggestionChip*> m_chips;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_flow = nullptr;
    QWidget* m_fade = nullptr;
    bool m_scrolledToEnd = false;
};

// One name: a rounded chip, accent when highlighted, tinted when it is the current value.
class SuggestionChip : public QWidget {
    Q_OBJECT
public:
    SuggestionChip(const QString& name, int index, bool isCurrent, QWidget* parent);
    QSize sizeHint() const override;
    const QString& name() const { return m_name; }
    bool isCurrent() const { return m_current; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool on);

    std::function<void()> onClick;
    std::function<void(bool entered)> onHover;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_name;
    int m_index;
    bool m_current;
    bool m_highlighted = false;
};
