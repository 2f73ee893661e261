#pragma once
// The row of one script line in the block editor: a delete button shown on hover, the number
// badge (with the line-number menu), the character field and the dialogue cell. Return in the
// dialogue splits the line at the cursor; a line left empty is removed when the focus leaves its
// row. The row reads its line by id from the working document and changes it only there.
#include <QColor>
#include <QUuid>
#include <optional>
#include <QWidget>
#include <functional>

class CharacterField;
class CursorAwareTextView;
class EditorFocus;
class QToolButton;
class ScriptDocumentStore;
struct DialogueKeyword;
class NumberBadge;

class TwoFieldRowView : public QWidget {
    Q_OBJECT
public:
    TwoFieldRowView(ScriptDocumentStore& store, const QUuid& id, EditorFocus& focus, QWidget* parent = nullptr);

    const QUuid& id() const { return m_id; }
    // Re-reads the line; hides the row when the line is gone.
    void refresh();
    // Shows the given state of the line with its speaker colour.
    void refresh(const DialogueKeyword& line, const std::optional<QColor>& speakerColor);

    NumberBadge* badge() const { return m_badge; }
    CharacterField* characterField() const { return m_character; }
    CursorAwareTextView* dialogueView() const { return m_dialogue; }
    QToolButton* deleteButton() const { return m_delete; }
    bool isHovering() const { return m_hovering; }

    // The first-text baseline of the delete icon for an icon of the given height: its vertical
    // centre plus half the badge's cap height, so the icon centres on the badge's digits.
    static double iconBaseline(double iconHeight);

    // Called when a drag of this row starts (the list takes over).
    std::function<void(const QUuid&)> onDragStart;
    // Called for the row's context menu (the list owns its items).
    std::function<void(const QUuid&, const QPoint& globalPos)> onContextMenu;

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setHovering(bool on);

    ScriptDocumentStore& m_store;
    QUuid m_id;
    EditorFocus& m_focus;
    QToolButton* m_delete;
    NumberBadge* m_badge;
    CharacterField* m_character;
    CursorAwareTextView* m_dialogue;
    bool m_hovering = false;
    QPoint m_pressAt;
    bool m_pressed = false;
};

// The line's display number in a capsule; a secondary click opens the line-number menu.
class NumberBadge : public QWidget {
    Q_OBJECT
public:
    NumberBadge(ScriptDocumentStore& store, const QUuid& id, QWidget* parent);
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The bold rounded 11-point face of every badge and its cap height, made once.
    static const QFont& badgeFont();
    static double badgeCapHeight();

    std::function<void(const QUuid&)> focusNewLine;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    ScriptDocumentStore& m_store;
    QUuid m_id;
    QString m_text;
};
