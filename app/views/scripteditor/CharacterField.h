#pragma once
// The speaker cell of a script line row: a single-line field that edits the line's character in
// the working document. While it has the focus and the document knows names, a suggestion panel
// below it offers every known name as a chip; ↓/↑ move a wrapping highlight, Return picks it and
// moves the focus to the line's dialogue, Escape closes the panel. The panel never takes the
// keyboard focus: the keys are read by an event filter on the field.
#include "scripteditor/FocusTarget.h"

#include <QLineEdit>
#include <QPointer>
#include <QUuid>
#include <optional>

class CharacterSuggestionPanel;
class EditorFocus;
class ScriptDocumentStore;

class CharacterField : public QLineEdit {
    Q_OBJECT
public:
    CharacterField(ScriptDocumentStore& store, const QUuid& id, EditorFocus& focus, QWidget* parent = nullptr);
    ~CharacterField() override;

    // The known names, read afresh from the document.
    QStringList suggestions() const;
    // The line's character with spaces and tabs trimmed from both ends.
    QString currentName() const;
    bool isShowingSuggestions() const { return m_showSuggestions; }
    std::optional<int> highlightedIndex() const { return m_highlightedIndex; }
    CharacterSuggestionPanel* suggestionPanel() const;

    // Shows the line's character (the cursor stays where it was when only letter case changed).
    void refresh();
    void showCharacter(const QString& character);
    // The colour the name is drawn in (absent: the primary colour); restyles only on a change.
    void setSpeakerColor(const std::optional<QColor>& color);

    // Keyboard handling, each true when the key press was used.
    bool moveHighlight(int delta);
    bool commitHighlighted();
    bool dismissPanel();
    void pick(const QString& name);
    void setHighlightedIndex(std::optional<int> index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateVisibility(bool isFocused);
    void showPanel(bool show);
    void placePanel();

    ScriptDocumentStore& m_store;
    QUuid m_id;
    EditorFocus& m_focus;
    bool m_showSuggestions = false;
    std::optional<int> m_highlightedIndex;
    std::optional<QColor> m_color;
    bool m_styled = false;
    QPointer<CharacterSuggestionPanel> m_panel;
};
