/*
 * Lets the user pick a keyword line for the caption named by the pane's captionPopupId or, without
 * one, for the timeline position addKeywordAtSeconds. rebuild retitles the header and recreates
 * one row per line, with the assigned line marked and an "insert after" context entry.
 * rebuildBottom then shows either the insert and new-keyword buttons or the insert form, following
 * the pane's showInsertForm. Caption or keyword changes in the editor and store or order changes
 * in the app state all trigger rebuild. Choosing a line, a successful submit and opening the
 * new-keyword sheet all end in close.
 */
#include "views/palette/MiniTimelineKeywordPopup.h"

#include "editor/EditorState.h"
#include "editor/editing/KeywordPlacement.h"
#include "model/AppState.h"
#include "views/palette/KeywordInsertFormView.h"
#include "views/palette/KeywordLineRow.h"
#include "views/palette/KeywordPopupRules.h"
#include "views/palette/PopupParts.h"
#include "views/palette/ResizableKeywordList.h"
#include "views/timeline/MiniTimelineEditor.h"
#include "views/timeline/TimelineStyle.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace TimelineStyle;

MiniTimelineKeywordPopup::MiniTimelineKeywordPopup(MiniTimelineEditor& pane, QWidget* parent)
    : TimelinePopupPanel(popupWidth, 2, parent)
    , m_pane(pane)
{
    setAccessibleName(QStringLiteral("Keyword Popup"));
    // makeHeader fills m_title and m_close; the title text is set on each rebuild.
    column()->addWidget(makeHeader(QString(), &m_title, &m_close));
    connect(static_cast<QAbstractButton*>(m_close), &QAbstractButton::clicked, this, [this]() { close(); });

    QScrollArea* scroll = PopupParts::listScroll(this, &m_rowsHost, &m_rowsLayout, 2);
    // The list shares its stored height key and limits with the change overlay's list.
    m_resizable = new ResizableKeywordList(scroll, ResizableKeywordList::popupListHeightKey(),
                                           ResizableKeywordList::popupMinHeight, ResizableKeywordList::popupMaxHeight,
                                           ResizableKeywordList::popupDefaultHeight, this);
    column()->addWidget(m_resizable);
    auto* divider = PopupParts::divider(this);
    column()->addSpacing(4);
    column()->addWidget(divider);
    column()->addSpacing(4);
    m_bottom = new QWidget(this);
    m_bottomLayout = new QVBoxLayout(m_bottom);
    m_bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_bottomLayout->setSpacing(0);
    column()->addWidget(m_bottom);

    EditorState& editor = m_pane.editor();
    connect(&editor, &EditorState::changed, this, [this](EditorState::Field field) {
        if (field == EditorState::Field::captions || field == EditorState::Field::keywords)
            rebuild();
    });
    if (AppState* state = editor.appState()) {
        connect(state, &AppState::changed, this, [this](AppState::Field field) {
            if (field == AppState::Field::keywordStore || field == AppState::Field::keywordOrder)
                rebuild();
        });
    }
    rebuild();
}

QString MiniTimelineKeywordPopup::headerText() const
{
    return KeywordPopupRules::popupHeader(m_pane.editor(), m_pane.captionPopupId, m_pane.addKeywordAtSeconds);
}

QList<KeywordLineRow*> MiniTimelineKeywordPopup::rows() const
{
    return PopupParts::lineRows(m_rowsLayout);
}

void MiniTimelineKeywordPopup::rebuild()
{
    EditorState& editor = m_pane.editor();
    m_title->setText(headerText());
    PopupParts::clearLayout(m_rowsLayout);
    // The caption's assigned number is looked up once and compared with each line; without a
    // caption popup the lookup gets no id.
    const std::optional<qint64> assigned = KeywordPopupRules::assignedNumber(editor, m_pane.captionPopupId);
    for (const DialogueKeyword& line : editor.allKeywords()) {
        auto* row = new KeywordLineRow(line, editor.speakerColors.color(line.character),
                                       KeywordPopupRules::isAssigned(assigned, line), m_rowsHost);
        // A right-click on a row offers inserting a new line after that row's line.
        row->setContextEntry(QStringLiteral("Insert new keyword after ") + line.displayNumber() + QStringLiteral("..."),
                             [this, line]() { openInsertFormAfter(line); });
        connect(row, &QAbstractButton::clicked, this, [this, line]() { choose(line); });
        m_rowsLayout->addWidget(row);
    }
    m_rowsLayout->addStretch(1);
    rebuildBottom();
}

void MiniTimelineKeywordPopup::rebuildBottom()
{
    const bool wantForm = m_pane.showInsertForm;
    // Keeping an existing form or button preserves typed text across the rebuilds each change
    // triggers.
    if (wantForm && m_form)
        return;
    if (!wantForm && m_insertButton)
        return;
    PopupParts::clearLayout(m_bottomLayout);
    m_form = nullptr;
    m_insertButton = nullptr;
    // The new-keyword button lives in the same layout, so its pointer is reset with the others.
    m_newKeywordButton = nullptr;
    if (wantForm) {
        m_form = new KeywordInsertFormView(m_pane, helpText(), [this]() { submitInsertForm(); }, m_bottom);
        m_bottomLayout->addWidget(m_form);
        return;
    }
    m_insertButton = PopupParts::actionButton(QStringLiteral("⊕"), green(), QStringLiteral("Insert new keyword..."),
                                              white(0.7), m_bottom);
    m_newKeywordButton = PopupParts::actionButton(QStringLiteral("✎"), blue(), QStringLiteral("New Keyword..."),
                                                  white(0.7), m_bottom);
    connect(m_insertButton, &QAbstractButton::clicked, this, [this]() {
        const QList<DialogueKeyword> lines = m_pane.editor().allKeywords();
        // The insert button inserts after the last listed line, or after no line when the list is
        // empty.
        openInsertFormAfter(lines.isEmpty() ? std::nullopt : std::optional<DialogueKeyword>(lines.last()));
    });
    connect(m_newKeywordButton, &QAbstractButton::clicked, this, [this]() { openNewKeywordSheet(); });
    m_bottomLayout->addWidget(m_insertButton);
    m_bottomLayout->addWidget(m_newKeywordButton);
}

std::optional<double> MiniTimelineKeywordPopup::formSeconds() const
{
    // The new line gets a position only when the popup was opened for a timeline position; for a
    // caption, none is passed.
    return m_pane.showAddKeywordPopup ? std::optional<double>(m_pane.addKeywordAtSeconds) : std::nullopt;
}

void MiniTimelineKeywordPopup::choose(const DialogueKeyword& line)
{
    EditorState& editor = m_pane.editor();
    // A caption target takes precedence over the timeline position.
    if (m_pane.captionPopupId)
        KeywordPlacement::assignKeyword(editor, line.id, *m_pane.captionPopupId);
    else
        KeywordPlacement::addKeywordAtPosition(editor, line.id, m_pane.addKeywordAtSeconds, true);
    close();
}

void MiniTimelineKeywordPopup::openInsertFormAfter(const std::optional<DialogueKeyword>& line)
{
    PopupParts::prefillInsertForm(m_pane, line);
    // A form already open takes the new texts.
    PopupParts::clearLayout(m_bottomLayout);
    m_form = nullptr;
    m_insertButton = nullptr;
    rebuildBottom();
    // m_form is used directly, so prefillInsertForm must have left showInsertForm set.
    m_form->focusNumberFieldSoon();
    m_pane.refreshPopups();
}

void MiniTimelineKeywordPopup::submitInsertForm()
{
    // A failed submit keeps the popup and its form open.
    if (PopupParts::submitInsertForm(m_pane, m_form, formSeconds()))
        close();
}

void MiniTimelineKeywordPopup::openNewKeywordSheet()
{
    EditorState& editor = m_pane.editor();
    std::optional<double> at;
    // For a caption starting at 12.5 seconds the sheet opens at 12.5; if the caption is not found
    // or none is set, it opens at addKeywordAtSeconds.
    if (m_pane.captionPopupId) {
        for (const EditorCaption& caption : editor.captions()) {
            if (caption.id == *m_pane.captionPopupId)
                at = caption.startSeconds;
        }
    }
    editor.setAddKeywordSheetAtSeconds(at.value_or(m_pane.addKeywordAtSeconds));
    // The sheet is shown only when the editor has an app state, but the popup closes either way.
    if (AppState* state = editor.appState())
        state->setShowAddKeywordSheet(true);
    close();
}

void MiniTimelineKeywordPopup::close()
{
    // Clearing both triggers closes the popup whichever way it was opened.
    m_pane.captionPopupId.reset();
    m_pane.showAddKeywordPopup = false;
    m_pane.refreshPopups();
}
