/*
 * Shows a popup for one placed keyword block: a list of every line with the block's current line
 * marked, a remove action, and a bottom area holding either an insert button or an insert form.
 * The constructor builds the fixed widgets and subscribes to editor and app-state changes, each of
 * which calls rebuild. rebuild refreshes the block copy, recreates the rows and lets rebuildBottom
 * pick the bottom area from the pane's showInsertForm flag. Choosing, removing and a successful
 * submit all end in close.
 */
#include "views/palette/MiniTimelineKeywordChangeOverlay.h"

#include "editor/EditorState.h"
#include "editor/editing/BlockEditing.h"
#include "editor/editing/KeywordChange.h"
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
#include <QScrollArea>
#include <QVBoxLayout>

using namespace TimelineStyle;

MiniTimelineKeywordChangeOverlay::MiniTimelineKeywordChangeOverlay(MiniTimelineEditor& pane, const EditorKeyword& block,
                                                                   QWidget* parent)
    : TimelinePopupPanel(popupWidth, 2, parent)
    , m_pane(pane)
    , m_block(block)
{
    setAccessibleName(QStringLiteral("Change keyword"));
    column()->addWidget(makeHeader(QStringLiteral("Change keyword"), nullptr, &m_close));
    connect(static_cast<QAbstractButton*>(m_close), &QAbstractButton::clicked, this, [this]() { close(); });
    QScrollArea* scroll = PopupParts::listScroll(this, &m_rowsHost, &m_rowsLayout, 2);
    // The list uses the same stored height key and limits as the keyword popup, so a height set in
    // one is the height the other opens with.
    m_resizable = new ResizableKeywordList(scroll, ResizableKeywordList::popupListHeightKey(),
                                           ResizableKeywordList::popupMinHeight, ResizableKeywordList::popupMaxHeight,
                                           ResizableKeywordList::popupDefaultHeight, this);
    column()->addWidget(m_resizable);
    column()->addWidget(PopupParts::divider(this));
    m_remove = PopupParts::actionButton(QStringLiteral("⊗"), red(), QStringLiteral("Remove"), red(), this);
    connect(m_remove, &QAbstractButton::clicked, this, [this]() { removeBlock(); });
    column()->addWidget(m_remove);
    column()->addWidget(PopupParts::divider(this));
    // m_bottom is a fixed host whose contents rebuildBottom swaps, so the slot keeps its place
    // under the remove button.
    m_bottom = new QWidget(this);
    m_bottomLayout = new QVBoxLayout(m_bottom);
    m_bottomLayout->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(m_bottom);

    EditorState& editor = m_pane.editor();
    connect(&editor, &EditorState::changed, this, [this](EditorState::Field field) {
        if (field == EditorState::Field::keywords)
            rebuild();
    });
    // The app state is optional; without one only the editor's keyword changes trigger rebuilds.
    if (AppState* state = editor.appState()) {
        connect(state, &AppState::changed, this, [this](AppState::Field field) {
            if (field == AppState::Field::keywordStore || field == AppState::Field::keywordOrder)
                rebuild();
        });
    }
    rebuild();
}

QList<KeywordLineRow*> MiniTimelineKeywordChangeOverlay::rows() const
{
    return PopupParts::lineRows(m_rowsLayout);
}

void MiniTimelineKeywordChangeOverlay::rebuild()
{
    EditorState& editor = m_pane.editor();
    // m_block is a copy, so it is refreshed by id from the editor's current blocks; if the block
    // is gone the old copy stays, and with duplicate ids the last match wins.
    for (const EditorKeyword& b : editor.keywords()) {
        if (b.id == m_block.id)
            m_block = b;
    }
    PopupParts::clearLayout(m_rowsLayout);
    for (const DialogueKeyword& line : editor.allKeywords()) {
        // A row is marked when its line is the one the block currently shows; the click lambda
        // captures the line by value because the loop variable does not outlive the iteration.
        auto* row = new KeywordLineRow(line, editor.speakerColors.color(line.character), line.id == m_block.keywordId,
                                       m_rowsHost);
        connect(row, &QAbstractButton::clicked, this, [this, line]() { choose(line); });
        m_rowsLayout->addWidget(row);
    }
    m_rowsLayout->addStretch(1);
    rebuildBottom();
}

void MiniTimelineKeywordChangeOverlay::rebuildBottom()
{
    const bool wantForm = m_pane.showInsertForm;
    // Leaving an existing form or button in place keeps text typed into the form across the
    // rebuilds that every keyword change triggers.
    if ((wantForm && m_form) || (!wantForm && m_insertButton))
        return;
    PopupParts::clearLayout(m_bottomLayout);
    m_form = nullptr;
    m_insertButton = nullptr;
    if (wantForm) {
        m_form = new KeywordInsertFormView(m_pane, helpText(), [this]() { submitInsertForm(); }, m_bottom);
        m_bottomLayout->addWidget(m_form);
        return;
    }
    m_insertButton = PopupParts::actionButton(QStringLiteral("⊕"), green(), QStringLiteral("Insert new keyword..."),
                                              white(0.7), m_bottom);
    connect(m_insertButton, &QAbstractButton::clicked, this, [this]() { openInsertForm(); });
    m_bottomLayout->addWidget(m_insertButton);
}

void MiniTimelineKeywordChangeOverlay::choose(const DialogueKeyword& line)
{
    KeywordChange::changeKeyword(m_pane.editor(), m_block.id, line);
    close();
}

void MiniTimelineKeywordChangeOverlay::removeBlock()
{
    BlockEditing::removeKeyword(m_pane.editor(), m_block.id);
    close();
}

void MiniTimelineKeywordChangeOverlay::openInsertForm()
{
    // The block's current line, if it resolves in the app state, seeds the insert form; otherwise
    // prefillInsertForm receives none.
    const std::optional<DialogueKeyword> line = m_block.keyword(m_pane.editor().appState());
    PopupParts::prefillInsertForm(m_pane, line);
    // Clearing first makes rebuildBottom build a fresh form even when one is already open, so it
    // picks up the new texts; m_form is then used directly, which needs showInsertForm set by this
    // point.
    PopupParts::clearLayout(m_bottomLayout);
    m_form = nullptr;
    m_insertButton = nullptr;
    rebuildBottom();
    m_form->focusNumberFieldSoon();
    m_pane.refreshPopups();
}

void MiniTimelineKeywordChangeOverlay::submitInsertForm()
{
    // The new line is placed at the block's start time; a failed submit leaves the popup and form
    // open.
    if (PopupParts::submitInsertForm(m_pane, m_form, m_block.startSeconds))
        close();
}

void MiniTimelineKeywordChangeOverlay::close()
{
    // Closing only clears the popover flag; the pane's refreshPopups decides what becomes of this
    // widget.
    m_pane.editor().setShowKeywordPopover(false);
    m_pane.refreshPopups();
}
