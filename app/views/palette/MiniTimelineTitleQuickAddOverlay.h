#pragma once
// Drops an additional title at the playhead: a title text already used in the session (tab
// "Titles", whose first nine rows carry the digits that pick them when typed into the empty
// filter) or a script line's display text (tab "Script Keywords", the current scene's lines).
// Every insertion closes the panel and empties the filter.
#include "views/palette/TimelinePopupPanel.h"

#include "model/keywords/DialogueKeyword.h"

#include <QStringList>

class EditorState;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

class MiniTimelineTitleQuickAddOverlay : public TimelinePopupPanel {
    Q_OBJECT
public:
    static constexpr int popupWidth = 320;
    enum class Source { titles, keywords };

    explicit MiniTimelineTitleQuickAddOverlay(EditorState& editor, QWidget* parent = nullptr);

    Source source() const { return m_source; }
    void setSource(Source source);
    QString search() const;
    // The title labels matching the filter.
    QStringList filtered() const;
    // What the list shows: title labels (with their row digits) or line display texts; and the
    // empty-state text.
    QStringList shownRows() const { return m_shownRows; }
    QString emptyText() const { return m_emptyText; }
    QString headerText() const;
    QLineEdit* filterField() const { return m_field; }
    QAbstractButton* titlesTab() const { return m_titlesTab; }
    QAbstractButton* keywordsTab() const { return m_keywordsTab; }
    QWidget* closeButton() const { return m_close; }
    // The row buttons in order.
    QList<QAbstractButton*> rowButtons() const;

    void insert(const QString& label);
    void insert(const DialogueKeyword& line);
    void close();

private:
    void handleSearchChange(const QString& text);
    void rebuild();

    EditorState& m_editor;
    Source m_source = Source::titles;
    QLabel* m_title = nullptr;
    QWidget* m_close = nullptr;
    QAbstractButton* m_titlesTab = nullptr;
    QAbstractButton* m_keywordsTab = nullptr;
    QLineEdit* m_field = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QLabel* m_empty = nullptr;
    QStringList m_shownRows;
    QStringList m_shownLabels; // the title list on screen, for the typed-number pick
    QString m_emptyText;
    bool m_inserting = false;
};
