/*
 * Wraps one line of the classic script list in a row widget that the keywords panel creates once
 * per line id and reconfigures on every rebuild. configure stores a snapshot that every button
 * callback reads later, so actions use the keyword, list index and scene from the last build. The
 * trailing button switches between inserting a line for numbered lines and promoting hand-added
 * ones whenever that flag changes. A left-button drag carries the line id as text, and drops are
 * split into lines and passed to the screen with the row's scene.
 */
#include "views/scriptintake/ScriptLineListRow.h"

#include "CorvelColor.h"
#include "CorvelTooltip.h"
#include "model/AppState.h"
#include "scriptintake/ScriptParsingScreen.h"
#include "views/scriptintake/ClassicListKit.h"
#include "views/scriptintake/InsertLineButton.h"
#include "views/scriptintake/KeywordRow.h"
#include "views/scriptintake/MoveToPositionButton.h"
#include "views/scriptintake/ScriptKeywordsPanel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>

namespace Color = corvel::Color;

// Callbacks capture this and go through the guarded panel pointer, so they do nothing once the
// panel is gone. They read m_config when they run, not when they are wired.
ScriptLineListRow::ScriptLineListRow(ScriptKeywordsPanel& panel, const QUuid& id, QWidget* parent)
    : QWidget(parent)
    , m_panel(&panel)
    , m_id(id)
{
    setAcceptDrops(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_check = ClassicListKit::symbolButton(QStringLiteral("square"), 14, Color::corvelTextSecondary(),
                                           QStringLiteral("Select for merge"), this);
    row->addWidget(m_check);
    m_move = new MoveToPositionButton(0, 0, nullptr, this);
    row->addWidget(m_move);
    m_line = new KeywordRow(*panel.appState(), this);
    row->addWidget(m_line, 1);

    connect(m_check, &QToolButton::clicked, this, [this]() {
        if (m_panel)
            m_panel->toggleMergeSelection(m_id);
    });
    m_move->setOnMove([this](qsizetype target) {
        if (m_panel)
            m_panel->moveLineToCategoryPosition(m_config.keyword, target);
    });
    KeywordRow::Actions actions;
    actions.onStartEdit = [this]() {
        if (m_panel && m_panel->screen())
            m_panel->screen()->setEditingKeywordId(m_id);
    };
    actions.onEndEdit = [this]() {
        if (m_panel && m_panel->screen())
            m_panel->screen()->setEditingKeywordId(std::nullopt);
    };
    actions.onSplit = [this]() {
        if (m_panel && m_panel->screen())
            m_panel->screen()->splitKeyword(m_config.keyword);
    };
    // Delete and both inserts address the line by its index in the whole list as of the last
    // configure.
    actions.onDelete = [this]() {
        if (m_panel && m_panel->screen())
            m_panel->screen()->deleteKeyword(m_config.index);
    };
    actions.onInsertAbove = [this]() {
        if (m_panel && m_panel->screen())
            m_panel->screen()->insertAbove(m_config.index, m_config.keyword.sceneNumber.value_or(QString()));
    };
    actions.onInsertBelow = [this]() {
        if (m_panel && m_panel->screen())
            m_panel->screen()->insertBelow(m_config.index, m_config.keyword.sceneNumber.value_or(QString()));
    };
    m_line->setActions(std::move(actions));
}

// Hand-added rows get the promote button and numbered rows the insert button, and the other button
// is deleted. A button that already exists is kept, so calling again with the same flag changes
// nothing. Either button is appended after the line.
void ScriptLineListRow::setManual(bool manual)
{
    if (manual) {
        if (m_insert) {
            delete m_insert;
            m_insert = nullptr;
        }
        if (!m_promote) {
            m_promote = ClassicListKit::symbolButton(QStringLiteral("list.number"), 12, Color::green(),
                                                     QStringLiteral("Add to Numbered List"), this);
            connect(m_promote, &QToolButton::clicked, this, [this]() {
                if (m_panel && m_panel->appState())
                    m_panel->appState()->promoteKeywordToNumberedList(m_id);
            });
            layout()->addWidget(m_promote);
        }
        return;
    }
    if (m_promote) {
        delete m_promote;
        m_promote = nullptr;
    }
    if (!m_insert) {
        // The character list is read through a copied guarded pointer when the picker asks for it,
        // so it reflects the lines at that moment. The insert goes below this row, into the
        // group's scene, or the line's own scene when there is no group scene.
        QPointer<ScriptKeywordsPanel> panel = m_panel;
        m_insert = new InsertLineButton([panel]() { return panel ? panel->allCharacters() : QStringList(); }, QString(),
                                        [this](const QString& character, const QString& dialogue) {
                                            if (!m_panel || !m_panel->screen())
                                                return;
                                            const QString scene = m_config.dropScene.value_or(
                                                m_config.keyword.sceneNumber.value_or(QString()));
                                            m_panel->screen()->insertKeywordBelow(m_config.index, scene, character, dialogue);
                                        },
                                        this);
        layout()->addWidget(m_insert);
    }
}

// The previous config is compared before it is replaced. Because of this, the trailing button is
// switched and the check icon redrawn only on the first call or when those values change, while
// everything else is pushed on every call.
void ScriptLineListRow::configure(const Config& config)
{
    const bool selectionChanged = !m_configured || config.isSelectedForMerge != m_config.isSelectedForMerge;
    if (!m_configured || config.keyword.isManuallyAdded != m_config.keyword.isManuallyAdded)
        setManual(config.keyword.isManuallyAdded);
    m_config = config;
    m_configured = true;
    if (selectionChanged) {
        m_check->setIcon(config.isSelectedForMerge
                             ? ClassicListKit::icon(QStringLiteral("checkmark.square.fill"), 14, Color::corvelAccent())
                             : ClassicListKit::icon(QStringLiteral("square"), 14, Color::corvelTextSecondary()));
        m_check->setChecked(config.isSelectedForMerge);
    }
    m_move->setPosition(config.categoryIndex, config.categoryCount);
    if (m_insert)
        m_insert->setDefaultCharacter(config.keyword.character);
    m_line->setLine(config.keyword, config.displayNumber, config.isEditing, config.speakerColor);
}

// A hand-added row has no drop scene, so it refuses drops, as it does when the panel or screen has
// gone.
bool ScriptLineListRow::handleDrop(const QStringList& texts)
{
    if (!m_config.dropScene || !m_panel || !m_panel->screen())
        return false;
    m_panel->screen()->handleKeywordDrop(texts, *m_config.dropScene);
    return true;
}

// The press point of a left click is the origin for the drag threshold.
void ScriptLineListRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

// A drag starts only while the left button is held after a recorded press and the pointer has
// moved at least the platform drag distance in Manhattan length. For example, moving from (10,10)
// to (13,12) counts as 5. The press point is cleared so one press starts at most one drag. The
// preview is the line scaled to at most 320 pixels wide.
void ScriptLineListRow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_pressAt.reset();
    auto* mime = new QMimeData;
    mime->setText(m_id.toString(QUuid::WithoutBraces));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(m_line->grab().scaledToWidth(std::min(m_line->width(), 320), Qt::SmoothTransformation));
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// Text drags are accepted on enter and on every move so the cursor shows that a drop is possible.
// Whether the drop applies is decided in dropEvent.
void ScriptLineListRow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void ScriptLineListRow::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

// The text is split the same way as on the empty-scene placeholder, and the drop is refused when
// handleDrop declines it.
void ScriptLineListRow::dropEvent(QDropEvent* event)
{
    const QString text = event->mimeData()->text();
    if (handleDrop(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)))
        event->acceptProposedAction();
    else
        event->ignore();
}
