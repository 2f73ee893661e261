#pragma once
// The segments of the current single-file transcription (developer mode), with in-place
// corrections: edit a segment's text, split it before a word, merge it with the next one. Rows
// are built as the list scrolls (the first ones at once, more near the end of the scroll).
#include <QPointer>
#include <QWidget>
#include <functional>

class AppState;
class EditableSegmentRow;
class QLabel;
class QScrollArea;
class QVBoxLayout;

class TranscriptionResultsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowBatch = 60;

    TranscriptionResultsSection(AppState& appState, std::function<void()> onSaveChanges, QWidget* parent = nullptr);

    // The three edits on AppState.transcription.result; each ends with onSaveChanges after a change.
    void splitSegment(qsizetype index, qsizetype wordIndex);
    void mergeSegments(qsizetype index);
    void updateSegmentText(qsizetype index, const QString& newText);

    QLabel* countLabel() const { return m_count; }
    int builtRowCount() const;
    EditableSegmentRow* row(int index) const;
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    void scheduleRebuild();
    void rebuild();
    void buildMoreRows();

    QPointer<AppState> m_state;
    std::function<void()> m_onSaveChanges;
    QLabel* m_count = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<EditableSegmentRow*> m_built;
    bool m_rebuildPending = false;
};
