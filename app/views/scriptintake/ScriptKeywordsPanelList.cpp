// The classic list of the script keywords panel: scene sections of numbered lines, the section
// of hand-added lines, the floating merge buttons and scrolling to a line.
#include "views/scriptintake/ScriptKeywordsPanel.h"

#include "CorvelColor.h"
#include "model/AppState.h"
#include "scripteditor/SpeakerPalette.h"
#include "scriptintake/KeywordListSections.h"
#include "scriptintake/KeywordRowModel.h"
#include "scriptintake/ScriptParsingScreen.h"
#include "views/components/CorvelDivider.h"
#include "views/scriptintake/ClassicListKit.h"
#include "views/scriptintake/SceneHeaderView.h"
#include "views/scriptintake/ScriptLineListRow.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace Color = corvel::Color;

namespace {

// Fallback speaker color for rows whose character has no entry in this build's speaker palette.
QColor systemGray() { return QColor::fromRgbF(0.56f, 0.56f, 0.58f); }

// "No dialogue found in this scene": takes drops for its scene.
class EmptyScenePlaceholder : public QWidget {
public:
    // Shown under a scene header when that section asks for a placeholder, so an empty scene still
    // has a drop target. The panel pointer is guarded, so a drop after the panel is gone does
    // nothing.
    EmptyScenePlaceholder(ScriptKeywordsPanel& panel, const QString& scene, QWidget* parent)
        : QWidget(parent)
        , m_panel(&panel)
        , m_scene(scene)
    {
        setAcceptDrops(true);
        setAccessibleName(QStringLiteral("No dialogue found in this scene"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        auto* symbol = new QLabel(this);
        symbol->setPixmap(ClassicListKit::icon(QStringLiteral("text.badge.minus"), 12, Color::corvelTextSecondary()).pixmap(14, 14));
        row->addStretch(1);
        row->addWidget(symbol);
        QLabel* text = ClassicListKit::label(QStringLiteral("No dialogue found in this scene"), 12, CorvelFontWeight::regular,
                                             Color::corvelTextSecondary(), this);
        QFont italic = text->font();
        italic.setItalic(true);
        text->setFont(italic);
        row->addWidget(text);
        row->addStretch(1);
    }

protected:
    // Any text payload is accepted here; what the text means is decided only when it is dropped.
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasText())
            event->acceptProposedAction();
    }
    // The dropped text is split into non-empty lines (a row drag carries its line id as text) and
    // handed to the screen with this placeholder's scene. If the panel or its screen has gone, the
    // drop is ignored.
    void dropEvent(QDropEvent* event) override
    {
        if (!m_panel || !m_panel->screen()) {
            event->ignore();
            return;
        }
        m_panel->screen()->handleKeywordDrop(event->mimeData()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts), m_scene);
        event->acceptProposedAction();
    }

private:
    QPointer<ScriptKeywordsPanel> m_panel;
    QString m_scene;
};

}

ScriptLineListRow* ScriptKeywordsPanel::rowFor(const QUuid& id) const
{
    return m_rows.value(id);
}

SceneHeaderView* ScriptKeywordsPanel::headerFor(const QString& scene) const
{
    return m_headers.value(scene);
}

QWidget* ScriptKeywordsPanel::placeholderFor(const QString& scene) const
{
    return m_placeholders.value(scene);
}

// Empty when the application state has gone; otherwise derived from the store's current lines on
// every call.
QStringList ScriptKeywordsPanel::allCharacters() const
{
    return m_appState ? KeywordRowModel::existingCharacters(m_appState->keywords()) : QStringList();
}

// Coalesces change notifications. The first call while the classic list is shown queues one
// zero-delay run, and later calls before it fires do nothing. The queued lambda checks the flag
// again because refreshList may run directly in between (for example from scrollToRequested) and
// clear it, which makes the queued run redundant.
void ScriptKeywordsPanel::scheduleRefresh()
{
    if (m_useBlockEditor || m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this]() {
        if (m_refreshPending)
            refreshList();
    });
}

// Built once and parented to the list content. refreshList keeps it across builds, updates
// m_manualCount on each one and retires it when no hand-added lines remain.
QWidget* ScriptKeywordsPanel::buildManualHeader()
{
    auto* header = new QWidget(m_listContent);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(8, 12 + 4, 8, 2);
    column->setSpacing(6);
    column->addWidget(new CorvelDivider(false, 22, header));
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    const QColor tint = Color::corvelTextSecondary();
    auto* symbol = new QLabel(header);
    symbol->setPixmap(ClassicListKit::icon(QStringLiteral("plus.circle"), 10, tint).pixmap(12, 12));
    row->addWidget(symbol);
    row->addWidget(ClassicListKit::label(QStringLiteral("Manually Added").toUpper(), 11, CorvelFontWeight::demiBold, tint, header));
    m_manualCount = ClassicListKit::label(QString(), 11, CorvelFontWeight::regular, Color::corvelTextSecondary(), header);
    row->addWidget(m_manualCount);
    row->addStretch(1);
    column->addLayout(row);
    return header;
}

// The flag is cleared first, so a direct call also cancels a queued run. Each build reuses widgets
// by key (rows by line id, headers and placeholders by scene), creates the missing ones and
// retires the rest. The layout is rebuilt only when the order of widgets changed.
void ScriptKeywordsPanel::refreshList()
{
    m_refreshPending = false;
    if (m_useBlockEditor || !m_appState || !m_screen || !m_listLayout)
        return;
    const QList<DialogueKeyword> lines = m_appState->keywords();
    rebuildToolbar();
    // With no lines, only the empty state is visible and the list area and legend are hidden.
    const bool empty = lines.isEmpty();
    m_emptyState->setVisible(empty);
    m_listArea->setVisible(!empty);
    m_legend->setVisible(!empty);

    // Computed once per build and shared by all rows.
    const QList<ScriptParsingScreen::SceneGroup> groups = m_screen->groupKeywordsByScene();
    const QHash<QUuid, QString> numbers = m_appState->keywordDisplayNumbers();
    const KeywordListSections::Sections sections = KeywordListSections::build(groups, lines);
    const SpeakerPalette::Table palette = SpeakerPalette::table(lines);
    // indexOf keeps the first position of each id in the whole list. categoryIndexOf counts
    // separately within each category. For example, lines [numbered, hand-added, numbered,
    // numbered] get category indexes 0, 0, 1, 2, with numberedCount 3 and manualCount 1.
    QHash<QUuid, qsizetype> indexOf;
    QHash<QUuid, qsizetype> categoryIndexOf;
    qsizetype numberedCount = 0;
    qsizetype manualCount = 0;
    indexOf.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const DialogueKeyword& line = lines.at(i);
        if (!indexOf.contains(line.id))
            indexOf.insert(line.id, i);
        categoryIndexOf.insert(line.id, line.isManuallyAdded ? manualCount++ : numberedCount++);
    }
    const QSet<QUuid>& selection = m_screen->selectedKeywordIds();
    const std::optional<QUuid>& editing = m_screen->editingKeywordId();

    QList<QWidget*> sequence;
    QSet<QUuid> usedRows;
    // Reuses or creates the row for an id and configures it from this build's snapshot. Scene
    // sections pass their scene as dropScene, and the hand-added section passes none, which makes
    // those rows refuse drops.
    const auto placeRow = [&](const QUuid& id, const std::optional<QString>& dropScene) {
        const auto at = indexOf.constFind(id);
        if (at == indexOf.constEnd())
            return; // left the store since the grouping
        const DialogueKeyword& line = lines.at(*at);
        ScriptLineListRow* row = m_rows.value(id);
        if (!row) {
            row = new ScriptLineListRow(*this, id, m_listContent);
            m_rows.insert(id, row);
        }
        ScriptLineListRow::Config config;
        config.keyword = line;
        config.displayNumber = numbers.value(id, QStringLiteral("?"));
        config.dropScene = dropScene;
        config.index = *at;
        config.categoryIndex = categoryIndexOf.value(id);
        config.categoryCount = line.isManuallyAdded ? manualCount : numberedCount;
        config.isSelectedForMerge = selection.contains(id);
        config.isEditing = editing && *editing == id;
        config.speakerColor = palette.color(line.character).value_or(systemGray());
        row->configure(config);
        usedRows.insert(id);
        sequence.append(row);
    };

    QSet<QString> usedHeaders;
    QSet<QString> usedPlaceholders;
    // Each scene contributes its header, then its placeholder if the section asks for one, then
    // its rows in order. The header's merge callback captures the scene by value and checks the
    // screen when it runs, because the header is reused across builds.
    for (const KeywordListSections::SceneSection& section : sections.scenes) {
        SceneHeaderView* header = m_headers.value(section.scene);
        if (!header) {
            header = new SceneHeaderView(*m_appState, section.scene, m_listContent);
            m_headers.insert(section.scene, header);
        }
        const QString scene = section.scene;
        header->setHeader(section.count, section.isFirstScene, [this, scene]() {
            if (m_screen)
                m_screen->mergeSceneIntoPrevious(scene);
        });
        usedHeaders.insert(section.scene);
        sequence.append(header);
        if (section.showsPlaceholder) {
            QWidget* placeholder = m_placeholders.value(section.scene);
            if (!placeholder) {
                placeholder = new EmptyScenePlaceholder(*this, section.scene, m_listContent);
                m_placeholders.insert(section.scene, placeholder);
            }
            usedPlaceholders.insert(section.scene);
            sequence.append(placeholder);
        }
        for (const QUuid& id : section.rowIds)
            placeRow(id, section.scene);
    }
    // The hand-added section comes after all scenes and appears only when it has ids.
    if (!sections.manualIds.isEmpty()) {
        if (!m_manualHeader)
            m_manualHeader = buildManualHeader();
        m_manualCount->setText(KeywordListSections::manualCountText(sections.manualIds.size()));
        sequence.append(m_manualHeader);
        for (const QUuid& id : sections.manualIds)
            placeRow(id, std::nullopt);
    }

    // Widgets of lines and scenes that are gone.
    const auto retire = [](QWidget* widget) {
        // Hiding takes the widget off screen at once. deleteLater defers destruction to the event
        // loop, so a widget whose own action triggered this rebuild is not destroyed while its
        // handler is still running.
        widget->hide();
        widget->deleteLater();
    };
    // Rows whose id was not placed in this build are retired and removed from the map. erase
    // returns the next iterator, so the loop advances by hand only when a row is kept.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!usedRows.contains(it.key())) {
            retire(it.value());
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_headers.begin(); it != m_headers.end();) {
        if (!usedHeaders.contains(it.key())) {
            retire(it.value());
            it = m_headers.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_placeholders.begin(); it != m_placeholders.end();) {
        if (!usedPlaceholders.contains(it.key())) {
            retire(it.value());
            it = m_placeholders.erase(it);
        } else {
            ++it;
        }
    }
    // The hand-added header is not in any map, so it is retired separately once its section is
    // empty.
    if (m_manualHeader && sections.manualIds.isEmpty()) {
        retire(m_manualHeader);
        m_manualHeader = nullptr;
    }

    // Comparing the pointer lists avoids relayout when only contents changed. Otherwise takeAt
    // removes the layout items without deleting their widgets, and the widgets are re-added in the
    // new order. show() is needed because children created after the parent is visible start
    // hidden. Updates are paused to avoid intermediate repaints.
    if (sequence != m_sequence) {
        m_listContent->setUpdatesEnabled(false);
        while (QLayoutItem* item = m_listLayout->takeAt(0))
            delete item;
        for (QWidget* widget : std::as_const(sequence)) {
            m_listLayout->addWidget(widget);
            widget->show();
        }
        m_listLayout->addStretch(1);
        m_listContent->setUpdatesEnabled(true);
        m_sequence = sequence;
    }
    // The selection may have changed along with the lines, so the floating buttons are brought up
    // to date after each build.
    refreshFloatingButtons();
}

// Texts are updated only while the buttons are shown. The scene button appears only when the
// selection spans more than one scene; for example, three lines across scenes 1 and 2 show both
// buttons, while lines from one scene show only the lines button.
void ScriptKeywordsPanel::refreshFloatingButtons()
{
    if (!m_floating || !m_screen || !m_appState)
        return;
    const QSet<QUuid>& selection = m_screen->selectedKeywordIds();
    const bool shown = KeywordListSections::showsFloatingMergeButtons(selection);
    if (shown) {
        m_mergeLines->setText(KeywordListSections::mergeLinesText(selection.size()));
        const qsizetype scenes = KeywordListSections::selectedSceneCount(m_appState->keywords(), selection);
        m_mergeScenes->setText(KeywordListSections::mergeScenesText(scenes));
        m_mergeScenes->setVisible(scenes > 1);
    }
    m_floating->setVisible(shown);
    placeFloatingButtons();
}

// The target is a position within the line's category. The application state converts it into a
// destination in the whole list, which the screen then applies. A category with fewer than two
// lines has nowhere to move, so nothing happens.
void ScriptKeywordsPanel::moveLineToCategoryPosition(const DialogueKeyword& keyword, qsizetype target)
{
    if (!m_appState || !m_screen)
        return;
    const QList<DialogueKeyword> category = keyword.isManuallyAdded ? m_appState->manualKeywords() : m_appState->numberedKeywords();
    if (category.size() < 2)
        return;
    const qsizetype destination = m_appState->categoryRelativeDestination(keyword.id, target, keyword.isManuallyAdded);
    m_screen->moveKeywordTo(keyword.id, destination);
}

// Handles the screen's pending scroll request and then always clears it, even in Block Editor mode
// or when no row exists for the id. A pending rebuild runs first, so a row for a line added
// moments ago exists.
void ScriptKeywordsPanel::scrollToRequested()
{
    if (!m_screen)
        return;
    const std::optional<QUuid> request = m_screen->scrollToKeywordId();
    if (!request)
        return;
    if (!m_useBlockEditor && m_scroll) {
        if (m_refreshPending)
            refreshList();
        if (ScriptLineListRow* row = m_rows.value(*request)) {
            // The layout is activated so the row's geometry is current before it is read.
            m_listLayout->activate();
            QScrollBar* bar = m_scroll->verticalScrollBar();
            // QRect::bottom() is top + height - 1, so adding 1 gives the edge just below the row.
            // The row's bottom is aligned with the viewport's bottom and the result is clamped: a
            // bottom of 900 in a viewport 300 high gives 600, and a row near the top gives a
            // negative value that is clamped to the minimum.
            const int bottom = row->geometry().bottom() + 1;
            bar->setValue(std::clamp(bottom - m_scroll->viewport()->height(), bar->minimum(), bar->maximum()));
        }
    }
    m_screen->setScrollToKeywordId(std::nullopt);
}
