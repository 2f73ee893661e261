#pragma once
// One row of the segment results: number, start and end time (unless "showTimecodes" is off),
// the speaker, the text as clickable words or, while editing, a text field, and the edit,
// merge and confidence items.
#include "model/TranscriptionSegment.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class SplittableTextView;
namespace corvel {
class CorvelStyledButton;
}

class EditableSegmentRow : public QWidget {
    Q_OBJECT
public:
    EditableSegmentRow(const TranscriptionSegment& segment, int index, bool isLast, std::function<void(int)> onSplit,
                       std::function<void()> onMergeWithNext, std::function<void(QString)> onUpdateText,
                       QWidget* parent = nullptr);

    bool isEditing() const { return m_isEditing; }
    QString editedText() const { return m_editedText; }
    void beginEditing();
    // Return: hands the edited text on (also unchanged) and leaves editing.
    void submitEditing();
    // Escape: leaves editing without handing anything on.
    void cancelEditing();
    void setEditedText(const QString& text);

    SplittableTextView* words() const { return m_words; }
    QPlainTextEdit* editor() const { return m_editor; }
    corvel::CorvelStyledButton* mergeButton() const { return m_merge; }
    corvel::CorvelStyledButton* editButton() const { return m_edit; }
    QLabel* confidenceLabel() const { return m_confidence; }
    QLabel* timecodeLabel() const { return m_times; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TranscriptionSegment m_segment;
    int m_index;
    std::function<void(QString)> m_onUpdateText;
    bool m_isEditing = false;
    bool m_isHovered = false;
    QString m_editedText;
    SplittableTextView* m_words = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    corvel::CorvelStyledButton* m_edit = nullptr;
    corvel::CorvelStyledButton* m_merge = nullptr;
    QLabel* m_confidence = nullptr;
    QLabel* m_times = nullptr;
};
