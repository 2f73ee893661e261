#pragma once
// The list of the block editor: the rows of one scene of the working document, with drop
// dividers between them for reordering by drag and drop, a context menu per row ("Move Up",
// "Move Down", "Delete Line"), an "Add Line" button and the custom-suffix prompt. Rows are kept
// by line id and updated in place. The host makes a new list whenever the scene it shows changes.
#include "scripteditor/FocusTarget.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>

class CustomSuffixPrompt;
class EditorFocus;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ScriptDocumentStore;
class TwoFieldRowView;
class DropDivider;

class BlockEditorView : public QWidget {
    Q_OBJECT
public:
    // scene: the scene key shown; empty when no scene is active.
    BlockEditorView(ScriptDocumentStore& store, EditorFocus& focus, const QString& scene, QWidget* parent = nullptr);

    const QString& scene() const { return m_scene; }
    TwoFieldRowView* row(const QUuid& id) const { return m_rows.value(id); }
    // The rows in display order.
    QList<TwoFieldRowView*> rows() const;
    QPushButton* addLineButton() const { return m_addLine; }
    QWidget* emptyState() const;
    CustomSuffixPrompt* customSuffixPrompt() const { return m_suffixPrompt; }

    // Drag state.
    const std::optional<QUuid>& draggingId() const { return m_draggingId; }
    const std::optional<int>& dropIndex() const { return m_dropIndex; }
    // Starts a drag of a row's line (blocks in the platform's drag loop until it ends).
    void startDrag(const QUuid& id);
    // The drop targets' reactions: the rows' own positions, or the line count for the trailing
    // divider. dropped() is true when the drop was accepted.
    void setDraggingId(const std::optional<QUuid>& id);
    void dragEntered(int targetIndex);
    void dragLeft(int targetIndex);
    bool dropped(int targetIndex);
    // The drop target position of a row, or the line count for the trailing divider (null row).
    int targetIndexOf(const TwoFieldRowView* row) const;
    DropDivider* divider(int position) const;

    // "Add Line": a line after the scene's last one; the focus moves into it 0.1 s later.
    void addLine();
    // The suffix accepted by the custom-suffix prompt: nothing when applied, else the refusal.
    std::optional<QString> applyCustomSuffix(const QString& suffix);
    // The row menu's items for a line.
    void populateRowMenu(class QMenu& menu, const QUuid& id);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuild();
    void updateMarks();
    int targetAt(const QPoint& pos) const;

    ScriptDocumentStore& m_store;
    EditorFocus& m_focus;
    QString m_scene;
    QVBoxLayout* m_rowsLayout = nullptr;
    QWidget* m_rowsArea = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_addLine = nullptr;
    QHash<QUuid, TwoFieldRowView*> m_rows;
    QList<QUuid> m_order;
    QList<DropDivider*> m_dividers;
    CustomSuffixPrompt* m_suffixPrompt = nullptr;
    std::optional<QUuid> m_draggingId;
    std::optional<int> m_dropIndex;
    std::optional<int> m_hoverTarget;
};

// The gap above a row or after the last one: 6 points of clear space, or a 2.5-point accent bar
// while it marks the drop position.
class DropDivider : public QWidget {
    Q_OBJECT
public:
    explicit DropDivider(QWidget* parent);
    void setMarked(bool marked);
    bool isMarked() const { return m_marked; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_marked = false;
};
