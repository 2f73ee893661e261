#pragma once
// The detail pane of one match result: the line's number, match count and status; the line's
// text; each caption matched to it (clip, timecode, similarity, a remove button); or, without
// captions, "No matching caption found" and the manual assignment through the caption picker;
// the best similarity and the note. The pane changes nothing itself: it reports removals and
// assignments through its two actions. Everything is redrawn when the result or the shared
// state changes.
#include "model/MatchResult.h"

#include <QPointer>
#include <QScrollArea>
#include <functional>

class AppState;
class CaptionPickerSheet;
class QLabel;
class QPushButton;
class QVBoxLayout;

class MatchResultDetail : public QScrollArea {
    Q_OBJECT
public:
    using DeleteAction = std::function<void(const QUuid& matchId)>;
    using AssignAction = std::function<void(const Caption& caption)>;

    MatchResultDetail(AppState& appState, const MatchResult& result, DeleteAction onDeleteMatch,
                      AssignAction onAssignCaption, QWidget* parent = nullptr);

    void setResult(const MatchResult& result);
    const MatchResult& result() const { return m_result; }

    // Parts as built at the last redraw (null when not shown).
    QLabel* headerLabel() const { return m_header; }
    QLabel* countPill() const { return m_countPill; }
    QLabel* noMatchLabel() const { return m_noMatch; }
    QPushButton* assignButton() const { return m_assign; }
    QLabel* unmatchedCountLabel() const { return m_unmatchedCount; }
    QLabel* bestSimilarityLabel() const { return m_best; }
    QLabel* notesLabel() const { return m_notes; }
    QList<QPushButton*> removeButtons() const { return m_removeButtons; }
    // The first lines of the caption rows: clip name, timecode (when shown) and percentage.
    QStringList captionRowTexts() const { return m_rowTexts; }
    CaptionPickerSheet* captionPicker() const;
    bool showingCaptionPicker() const { return captionPicker() != nullptr; }
    void openCaptionPicker();

private:
    void rebuild();

    AppState& m_state;
    MatchResult m_result;
    DeleteAction m_onDeleteMatch;
    AssignAction m_onAssignCaption;
    QWidget* m_content = nullptr;
    QLabel* m_header = nullptr;
    QLabel* m_countPill = nullptr;
    QLabel* m_noMatch = nullptr;
    QPushButton* m_assign = nullptr;
    QLabel* m_unmatchedCount = nullptr;
    QLabel* m_best = nullptr;
    QLabel* m_notes = nullptr;
    QList<QPushButton*> m_removeButtons;
    QStringList m_rowTexts;
    QPointer<CaptionPickerSheet> m_picker;
};
