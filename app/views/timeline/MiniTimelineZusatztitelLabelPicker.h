#pragma once
// The popup that asks what a newly drawn title shall say: a label other titles already carry, a
// script line (the line that belongs at the drawn place first), or a typed text. The text field
// filters both lists. Choosing creates the title over the drawn span and closes the popup;
// Cancel or Escape discards the span. It exists while the editor's showZtLabelPicker holds.
#include "model/keywords/DialogueKeyword.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class EditorState;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class MiniTimelineZusatztitelLabelPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int pickerWidth = 300;
    static constexpr int focusDelayMs = 100;

    MiniTimelineZusatztitelLabelPicker(EditorState& editor, QWidget* parent = nullptr);
    ~MiniTimelineZusatztitelLabelPicker() override;

    // The typed text with spaces and tabs trimmed, lower case.
    QString pickerQuery() const;
    QStringList filteredExistingLabels() const;
    QList<DialogueKeyword> filteredScriptKeywords() const;

    void commitZusatztitel(const QString& label);
    void commitZusatztitel(const DialogueKeyword& keyword);
    // Return or "OK": the text as typed, "Additional Title" for an empty field.
    void commitNewZusatztitel();
    void close();

    // Centres the popup on a point of the parent, kept 8 points inside the bounds.
    void place(const QPointF& desiredCenter, const QRectF& bounds);

    QLineEdit* field() const { return m_field; }
    QWidget* existingSection() const { return m_existingSection; }
    QWidget* scriptSection() const { return m_scriptSection; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildLists();

    EditorState& m_editor;
    QPointer<EditorState> m_editorAlive;
    QLineEdit* m_field = nullptr;
    QWidget* m_existingSection = nullptr;
    QVBoxLayout* m_existingRows = nullptr;
    QWidget* m_scriptSection = nullptr;
    QVBoxLayout* m_scriptRows = nullptr;
    QScrollArea* m_existingScroll = nullptr;
    QScrollArea* m_scriptScroll = nullptr;
    QPointF m_desiredCenter;
    QRectF m_bounds;
};
