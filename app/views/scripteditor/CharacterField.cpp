/*
 * An editor for one line's character that mirrors the store's value and writes user edits straight
 * back through updateCharacter. While focus is on this field, a panel of existing character names
 * appears. The panel is created on first need, parented to the window rather than to the field,
 * and deleted in the destructor. An event filter on the field itself takes Up, Down, Return, Enter
 * and Escape only while the panel is shown; otherwise the keys reach QLineEdit as usual. Picking a
 * name stores it, closes the panel and moves focus to the same line's dialogue field.
 */
#include "views/scripteditor/CharacterField.h"
#include "core/TextTrimming.h"

#include "scripteditor/ScriptDocumentStore.h"
#include "views/scripteditor/CharacterSuggestionPanel.h"
#include "views/scripteditor/EditorFocus.h"

#include <QKeyEvent>

CharacterField::CharacterField(ScriptDocumentStore& store, const QUuid& id, EditorFocus& focus, QWidget* parent)
    : QLineEdit(parent)
    , m_store(store)
    , m_id(id)
    , m_focus(focus)
{
    setPlaceholderText(QStringLiteral("CHARACTER"));
    setAccessibleName(QStringLiteral("Character"));
    setFrame(false);
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(true);
    setFont(f);
    // m_styled is still false here, so this first call always applies the default white ink.
    setSpeakerColor(std::nullopt);
    focus.registerField(FocusTarget::character(id), this);
    installEventFilter(this);
    refresh();

    // textEdited fires only on user edits, not on setText from refresh(), so mirroring the store
    // never writes back to it.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { m_store.updateCharacter(m_id, text); });
    connect(&focus, &EditorFocus::changed, this,
            [this](const std::optional<FocusTarget>&, const std::optional<FocusTarget>& now) {
                // Runs on every focus change. Any target other than this field's hides the panel.
                updateVisibility(now == FocusTarget::character(m_id));
            });
}

CharacterField::~CharacterField()
{
    // The window, not the field, is the panel's parent, so the field deletes it. A panel that is
    // already gone leaves a null pointer, and deleting null does nothing.
    delete m_panel.data();
}

CharacterSuggestionPanel* CharacterField::suggestionPanel() const
{
    return m_panel.data();
}

QStringList CharacterField::suggestions() const
{
    return m_store.existingCharacters();
}

QString CharacterField::currentName() const
{
    const std::optional<DialogueKeyword> line = m_store.line(m_id);
    return line ? TextTrimming::trimSpacesAndTabs(line->character) : QString();
}

void CharacterField::refresh()
{
    const std::optional<DialogueKeyword> line = m_store.line(m_id);
    showCharacter(line ? line->character : QString());
}

void CharacterField::showCharacter(const QString& shown)
{
    // Skipping an unchanged value leaves the cursor where it is.
    if (text() == shown)
        return;
    const int cursor = cursorPosition();
    const bool sameLength = text().size() == shown.size();
    setText(shown);
    // The cursor is kept only when the length is unchanged, as with a case change. Otherwise
    // setText leaves it at the end.
    if (sameLength)
        setCursorPosition(cursor);
}

void CharacterField::setSpeakerColor(const std::optional<QColor>& color)
{
    // A repeated colour does not reset the style sheet.
    if (m_styled && m_color == color)
        return;
    m_styled = true;
    m_color = color;
    const QColor ink = color.value_or(QColor(Qt::white));
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                      .arg(ink.name(QColor::HexArgb)));
}

void CharacterField::updateVisibility(bool isFocused)
{
    // Each focus change starts with no highlight. The panel opens only when there are names to
    // offer.
    m_highlightedIndex.reset();
    showPanel(isFocused && !suggestions().isEmpty());
}

void CharacterField::showPanel(bool show)
{
    m_showSuggestions = show;
    if (!show) {
        if (m_panel)
            m_panel->hide();
        return;
    }
    if (!m_panel) {
        m_panel = new CharacterSuggestionPanel(window());
        m_panel->onPick = [this](const QString& name) { pick(name); };
        m_panel->onHover = [this](int index, bool entered) {
            // Leaving a chip clears the highlight only while it is still that chip's.
            if (entered)
                setHighlightedIndex(index);
            else if (m_highlightedIndex == index)
                setHighlightedIndex(std::nullopt);
        };
    }
    // The panel's names and the current name are reloaded on every show, so it follows the store.
    m_panel->setNames(suggestions(), currentName());
    m_panel->setHighlightedIndex(m_highlightedIndex);
    placePanel();
    m_panel->show();
    m_panel->raise();
}

void CharacterField::placePanel()
{
    if (!m_panel)
        return;
    QWidget* host = m_panel->parentWidget();
    QPoint at = mapTo(host, QPoint(0, height() + 6));
    // Keeps the panel inside the window horizontally. For example, a host 400 wide, a panel 300
    // wide and x = 150 give x = 100. max(0, …) keeps the range valid when the panel is wider than
    // the host.
    at.setX(std::clamp(at.x(), 0, std::max(0, host->width() - m_panel->width())));
    m_panel->move(at);
}

void CharacterField::setHighlightedIndex(std::optional<int> index)
{
    m_highlightedIndex = index;
    if (m_panel)
        m_panel->setHighlightedIndex(index);
}

bool CharacterField::moveHighlight(int delta)
{
    // The count is taken from the current suggestions on each key press.
    const int count = int(suggestions().size());
    if (!m_showSuggestions || count == 0)
        return false;
    // With no highlight, Down starts at the first name and Up at the last.
    if (!m_highlightedIndex)
        setHighlightedIndex(delta >= 1 ? 0 : count - 1);
    else
        setHighlightedIndex(((*m_highlightedIndex + delta) % count + count) % count);
    return true;
}

bool CharacterField::commitHighlighted()
{
    const QStringList names = suggestions();
    // With no valid highlight, Return or Enter is left to QLineEdit.
    if (!m_showSuggestions || !m_highlightedIndex || *m_highlightedIndex < 0 || *m_highlightedIndex >= names.size())
        return false;
    pick(names[*m_highlightedIndex]);
    return true;
}

bool CharacterField::dismissPanel()
{
    // Escape with the panel hidden is not consumed.
    if (!m_showSuggestions)
        return false;
    setHighlightedIndex(std::nullopt);
    showPanel(false);
    return true;
}

void CharacterField::pick(const QString& name)
{
    m_store.updateCharacter(m_id, name);
    refresh();
    setHighlightedIndex(std::nullopt);
    showPanel(false);
    m_focus.set(FocusTarget::dialogue(m_id));
}

bool CharacterField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool handled = false;
        switch (key->key()) {
        case Qt::Key_Down:
            handled = moveHighlight(1);
            break;
        case Qt::Key_Up:
            handled = moveHighlight(-1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            handled = commitHighlighted();
            break;
        case Qt::Key_Escape:
            handled = dismissPanel();
            break;
        default:
            break;
        }
        // Handled keys stop here and never reach QLineEdit.
        if (handled)
            return true;
    }
    // A move or resize of the field repositions the panel beneath it.
    if (watched == this && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placePanel();
    return QLineEdit::eventFilter(watched, event);
}
