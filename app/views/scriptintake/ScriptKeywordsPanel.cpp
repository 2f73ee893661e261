/*
 * Hosts the "Script Lines" card and swaps its body between two editing modes chosen by the
 * EditorModeToggle setting. One mode is a ScriptEditorPanel bound to the screen's block editor
 * session. The other is a classic list with a toolbar, an empty state, a scrolling list, floating
 * merge buttons and a legend. buildModeContent retires the current body and builds the new one,
 * and modeChanged calls it when the setting flips, first applying any staged block edits when
 * leaving the Block Editor. Model change signals either schedule a refresh or trigger a scroll.
 * Toolbar and merge actions are forwarded to ScriptParsingScreen, and the selection helpers
 * rewrite its set of selected keyword ids.
 */
#include "views/scriptintake/ScriptKeywordsPanel.h"

#include "CorvelColor.h"
#include "CorvelFloatingPanel.h"
#include "CorvelTooltip.h"
#include "core/UserDefaults.h"
#include "model/AppState.h"
#include "scripteditor/ScriptEditingSession.h"
#include "scriptintake/ScriptParsingScreen.h"
#include "views/scripteditor/ScriptEditorPanel.h"
#include "views/scriptintake/ClassicListKit.h"
#include "views/scriptintake/EditorModeToggle.h"
#include "views/scriptintake/IntakeViewKit.h"
#include "views/scriptintake/ScriptTransferMenu.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace Color = corvel::Color;

namespace {

QWidget* toolbarDivider(QWidget* parent)
{
    // A 1×16 vertical rule. The palette's Window role holds the divider colour, and
    // autoFillBackground is what makes the widget paint it.
    auto* line = new QWidget(parent);
    line->setFixedSize(1, 16);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Color::corvelDivider());
    line->setPalette(palette);
    return line;
}

QToolButton* toolbarButton(const QString& symbol, const QString& help, QWidget* parent)
{
    QToolButton* button = ClassicListKit::symbolButton(symbol, 14, Color::corvelTextSecondary(), help, parent,
                                                       corvel::CorvelEdge::top);
    // A fixed 28×28 square keeps all toolbar icon buttons the same size, whatever their symbol.
    button->setFixedSize(28, 28);
    return button;
}

}

ScriptKeywordsPanel::ScriptKeywordsPanel(AppState& appState, ScriptParsingScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_appState(&appState)
    , m_screen(&screen)
    , m_useBlockEditor(EditorModeToggle::useBlockEditor())
{
    setAccessibleName(QStringLiteral("Script Lines"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 8, 8);
    outer->setSpacing(0);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The text is filled in by buildModeContent for each mode. Word wrap with a Minimum vertical
    // policy lets the label keep its full wrapped height rather than being squeezed.
    m_description = ClassicListKit::label(QString(), 12, CorvelFontWeight::regular, Color::corvelTextSecondary(), content);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_description->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    column->addWidget(m_description);

    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(8);
    m_toggle = new EditorModeToggle(content);
    modeRow->addWidget(m_toggle, 1);
    // The transfer menu is bound to the block editor session in both modes, not only while the
    // Block Editor is showing.
    m_transfer = new ScriptTransferMenu(appState, screen.blockEditorSession(), content);
    modeRow->addWidget(m_transfer, 0, Qt::AlignVCenter);
    column->addLayout(modeRow);

    // m_modeColumn holds the swappable body. Its stretch of 1 gives the body the height left under
    // the description and the mode row.
    m_modeColumn = new QVBoxLayout;
    m_modeColumn->setContentsMargins(0, 0, 0, 0);
    m_modeColumn->setSpacing(0);
    column->addLayout(m_modeColumn, 1);

    corvel::CorvelPanelColors colors = corvel::CorvelPanelColors::glassSectionDefaults();
    colors.cardFill = Color::corvelCardFill();
    colors.cardStroke = corvel::withOpacity(Color::white(), 0.06);
    colors.textColor = Color::corvelTextSecondary();
    colors.iconColor = Color::corvelTextSecondary();
    auto* card = new corvel::CorvelGlassSection(QStringLiteral("Script Lines"), QStringLiteral("list.bullet.rectangle"),
                                                content, colors, this);
    card->setMinimumWidth(450);
    // The card's body leaves its content at its preferred height; the list fills the card.
    if (auto* body = qobject_cast<QBoxLayout*>(content->parentWidget() ? content->parentWidget()->layout() : nullptr))
        body->setStretchFactor(content, 1);
    outer->addWidget(card, 1);

    // Every settings change arrives here, but only the editor-mode key is acted on. modeChanged
    // itself also ignores a rewrite of the same value.
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == EditorModeToggle::settingsKey())
            modeChanged();
    });
    // These four fields change what the list shows, so they go through scheduleRefresh. All other
    // app-state fields are ignored.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        switch (field) {
        case AppState::Field::keywordStore:
        case AppState::Field::keywordOrder:
        case AppState::Field::sceneStartNumbers:
        case AppState::Field::selectedScenes:
            scheduleRefresh();
            break;
        default:
            break;
        }
    });
    connect(&screen, &ScriptParsingScreen::changed, this, [this](ScriptParsingScreen::Field field) {
        switch (field) {
        case ScriptParsingScreen::Field::selectedKeywordIds:
        case ScriptParsingScreen::Field::editingKeywordId:
            scheduleRefresh();
            break;
        // A scroll request is handled at once rather than scheduled, unlike the selection and
        // editing changes above.
        case ScriptParsingScreen::Field::scrollToKeywordId:
            scrollToRequested();
            break;
        default:
            break;
        }
    });
    // Builds the body for the initial mode. m_modeContent is still null at this point, so nothing
    // is retired.
    buildModeContent();
}

ScriptKeywordsPanel::~ScriptKeywordsPanel() = default;

AppState* ScriptKeywordsPanel::appState() const { return m_appState.data(); }
ScriptParsingScreen* ScriptKeywordsPanel::screen() const { return m_screen.data(); }
ScriptEditorPanel* ScriptKeywordsPanel::editorPanel() const { return m_editor.data(); }

QString ScriptKeywordsPanel::blockEditorDescription()
{
    return QStringLiteral("Click directly into a character name or dialogue to edit it, drag a line to reorder within "
                          "its scene, or press Return mid-line to split it.");
}

QString ScriptKeywordsPanel::classicListDescription()
{
    return QStringLiteral("Use ↕ to move a line to any position, edit character names and dialogue by double-clicking, "
                          "drag a line onto another scene to move it there, or merge multiple lines into one.");
}

void ScriptKeywordsPanel::modeChanged()
{
    // Returns early when the setting matches the current mode, so no rebuild happens. For example,
    // switching block to classic sets leavingBlockEditor, while switching classic to block applies
    // nothing.
    const bool block = EditorModeToggle::useBlockEditor();
    if (block == m_useBlockEditor)
        return;
    const bool leavingBlockEditor = m_useBlockEditor && !block;
    m_useBlockEditor = block;
    if (leavingBlockEditor && m_screen) {
        ScriptEditingSession& session = m_screen->blockEditorSession();
        // A conflict leaves the staged edits in the session: they are there when the Block
        // Editor comes back.
        if (session.hasStagedEdits())
            (void)session.apply();
    }
    buildModeContent();
}

void ScriptKeywordsPanel::buildModeContent()
{
    m_description->setText(m_useBlockEditor ? blockEditorDescription() : classicListDescription());
    if (m_modeContent) {
        // The old body is taken out of the layout and hidden at once, while its deletion is
        // deferred until control returns to the event loop.
        m_modeColumn->removeWidget(m_modeContent);
        m_modeContent->hide();
        m_modeContent->deleteLater();
    }
    // Everything below lived in the content just retired.
    m_rows.clear();
    m_headers.clear();
    m_placeholders.clear();
    m_sequence.clear();
    m_listLayout = nullptr;
    // The QPointers would clear themselves only once the deferred deletion runs. The raw pointers
    // below never clear themselves. All are reset now, so later refreshes cannot reach into the
    // retired body.
    for (QPointer<QWidget>* part : { &m_classic, &m_toolbar, &m_emptyState, &m_listArea, &m_legend, &m_listContent,
                                     &m_floating, &m_manualHeader })
        *part = nullptr;
    m_scroll = nullptr;
    m_mergeLines = nullptr;
    m_mergeScenes = nullptr;
    m_manualCount = nullptr;
    m_editor = nullptr;

    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_modeContent = holder;
    // Block mode needs both models; without them the holder stays empty. The editor works on the
    // screen's shared session, the same one the transfer menu and modeChanged use.
    if (m_useBlockEditor) {
        if (m_appState && m_screen) {
            auto* editor = new ScriptEditorPanel(*m_appState, holder);
            editor->setExternalSession(&m_screen->blockEditorSession());
            editor->setMinimumHeight(320);
            column->addWidget(editor, 1);
            m_editor = editor;
        }
    } else {
        buildClassic(holder, column);
    }
    m_modeColumn->addWidget(holder, 1);
    // A widget added to a shown panel stays hidden until shown.
    holder->show();
    // The classic list is filled right after it is built. The block editor gets no refreshList
    // call here.
    if (!m_useBlockEditor)
        refreshList();
}

void ScriptKeywordsPanel::buildClassic(QWidget* holder, QVBoxLayout* column)
{
    // Every pointer stored by this method points into holder; buildModeContent clears them all
    // when it retires the holder.
    m_classic = holder;

    // Toolbar: counts and actions at the trailing end.
    auto* toolbar = new QWidget(holder);
    m_toolbar = toolbar;
    auto* tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(0, 8, 0, 8);
    // The leading stretch pushes the counts and buttons to the trailing end of the toolbar.
    tools->addStretch(1);
    QLabel* count = ClassicListKit::label(QString(), 12, CorvelFontWeight::regular, Color::corvelTextSecondary(), toolbar);
    // The object names let rebuildToolbar find these widgets again with findChild instead of
    // keeping members for them.
    count->setObjectName(QStringLiteral("lineCount"));
    count->setAccessibleName(QStringLiteral("Line count"));
    QLabel* selected = ClassicListKit::label(QString(), 12, CorvelFontWeight::regular, Color::corvelAccent(), toolbar);
    selected->setObjectName(QStringLiteral("selectionCount"));
    selected->setAccessibleName(QStringLiteral("Selection count"));
    QToolButton* activate = toolbarButton(QStringLiteral("eye"), QStringLiteral("Activate All Script Lines"), toolbar);
    QToolButton* deactivate = toolbarButton(QStringLiteral("eye.slash"), QStringLiteral("Deactivate All Script Lines"), toolbar);
    QToolButton* selectAll = toolbarButton(QStringLiteral("checkmark.circle"), QStringLiteral("Select All for Merge"), toolbar);
    QToolButton* deselect = toolbarButton(QStringLiteral("circle"), QStringLiteral("Deselect All"), toolbar);
    auto* merge = new QPushButton(ClassicListKit::icon(QStringLiteral("arrow.triangle.merge"), 12, Color::white()),
                                  QStringLiteral("Merge"), toolbar);
    merge->setObjectName(QStringLiteral("toolbarMerge"));
    merge->setAccessibleName(QStringLiteral("Merge"));
    // Merge is neither default nor auto-default, so Return does not trigger a merge.
    merge->setDefault(false);
    merge->setAutoDefault(false);
    QToolButton* add = toolbarButton(QStringLiteral("plus"), QStringLiteral("Add Script Line"), toolbar);
    QToolButton* preview = toolbarButton(QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("Preview selected scenes"), toolbar);
    // Three dividers split the toolbar into groups: the counts, activate/deactivate, the merge
    // selection, and add/preview.
    QWidget* dividers[3] = { toolbarDivider(toolbar), toolbarDivider(toolbar), toolbarDivider(toolbar) };
    tools->addWidget(count);
    tools->addWidget(selected);
    tools->addWidget(dividers[0]);
    tools->addWidget(activate);
    tools->addWidget(deactivate);
    tools->addWidget(dividers[1]);
    tools->addWidget(selectAll);
    tools->addWidget(deselect);
    tools->addWidget(merge);
    tools->addWidget(dividers[2]);
    tools->addWidget(add);
    tools->addWidget(preview);
    column->addWidget(toolbar);

    connect(activate, &QToolButton::clicked, this, [this]() {
        if (m_screen)
            m_screen->activateAll();
    });
    connect(deactivate, &QToolButton::clicked, this, [this]() {
        if (m_screen)
            m_screen->deactivateAll();
    });
    connect(selectAll, &QToolButton::clicked, this, &ScriptKeywordsPanel::selectAllForMerge);
    connect(deselect, &QToolButton::clicked, this, &ScriptKeywordsPanel::deselectAllForMerge);
    connect(merge, &QPushButton::clicked, this, [this]() {
        if (m_screen)
            m_screen->mergeSelectedKeywords();
    });
    connect(add, &QToolButton::clicked, this, [this]() {
        if (m_screen)
            m_screen->addNewKeyword();
    });
    connect(preview, &QToolButton::clicked, this, [this]() {
        if (m_screen)
            m_screen->setShowingScriptPreview(true);
    });

    // Empty state.
    auto* empty = new QWidget(holder);
    m_emptyState = empty;
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(12);
    emptyColumn->addStretch(1);
    QWidget* symbol = IntakeViewKit::symbol(QStringLiteral("list.bullet.rectangle"), 48, Color::corvelTextSecondary(), empty);
    emptyColumn->addWidget(symbol, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(ClassicListKit::label(QStringLiteral("No script lines yet"), 13, CorvelFontWeight::medium,
                                                 Color::corvelTextSecondary(), empty),
                           0, Qt::AlignHCenter);
    emptyColumn->addWidget(ClassicListKit::label(QStringLiteral("Import a PDF script or add script lines manually"), 12,
                                                 CorvelFontWeight::regular, Color::corvelTextSecondary(), empty),
                           0, Qt::AlignHCenter);
    auto* emptyAdd = new QPushButton(ClassicListKit::icon(QStringLiteral("plus.circle"), 12, Color::white()),
                                     QStringLiteral("Add Script Line"), empty);
    emptyAdd->setObjectName(QStringLiteral("emptyStateAdd"));
    emptyAdd->setAccessibleName(QStringLiteral("Add Script Line"));
    emptyAdd->setDefault(true);
    emptyColumn->addWidget(emptyAdd, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    connect(emptyAdd, &QPushButton::clicked, this, [this]() {
        if (m_screen)
            m_screen->addNewKeyword();
    });
    column->addWidget(empty, 1);

    // The list with the floating merge buttons over its bottom-trailing corner.
    auto* area = new QWidget(holder);
    m_listArea = area;
    auto* areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(area);
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* listContent = new QWidget;
    listContent->setAutoFillBackground(false);
    m_listContent = listContent;
    m_listLayout = new QVBoxLayout(listContent);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    m_listLayout->addStretch(1);
    scroll->setWidget(listContent);
    areaColumn->addWidget(scroll, 1);
    // The panel filters the area's events so that resizing or showing the area repositions the
    // floating buttons.
    area->installEventFilter(this);

    // floating is a child of the area but is not in areaColumn. It therefore overlays the scroll
    // area and is positioned by hand in placeFloatingButtons, and it starts hidden.
    auto* floating = new QWidget(area);
    m_floating = floating;
    auto* floatingRow = new QHBoxLayout(floating);
    floatingRow->setContentsMargins(11, 11, 11, 11);
    floatingRow->setSpacing(12);
    // Each capsule is a filled, rounded, borderless button. fill.name() yields a #rrggbb colour,
    // so any alpha in the fill is dropped from the stylesheet.
    const auto capsule = [floating](const QString& symbol, const QColor& fill) {
        QToolButton* button = ClassicListKit::labelButton(symbol, QString(), 14, Color::white(), floating);
        button->setIcon(ClassicListKit::icon(symbol, 14, Color::white()));
        button->setIconSize(QSize(16, 16));
        button->setFont(corvel::corvelFont(14, CorvelFontWeight::demiBold).font());
        button->setAutoRaise(false);
        button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border: none; border-radius: 18px;"
                                             " padding: 12px 16px; }")
                                  .arg(fill.name()));
        return button;
    };
    m_mergeLines = capsule(QStringLiteral("arrow.triangle.merge"), Color::corvelAccent());
    m_mergeScenes = capsule(QStringLiteral("rectangle.compress.vertical"), Color::orange());
    floatingRow->addWidget(m_mergeLines);
    floatingRow->addWidget(m_mergeScenes);
    floating->hide();
    connect(m_mergeLines, &QToolButton::clicked, this, [this]() {
        if (m_screen)
            m_screen->mergeSelectedKeywords();
    });
    connect(m_mergeScenes, &QToolButton::clicked, this, [this]() {
        if (m_screen)
            m_screen->mergeScenesForSelected();
    });
    column->addWidget(area, 1);

    // Legend.
    auto* legend = new QWidget(holder);
    m_legend = legend;
    auto* legendRow = new QHBoxLayout(legend);
    legendRow->setContentsMargins(0, 8, 0, 0);
    legendRow->addStretch(1);
    // Adds one small symbol and its caption as a pair to the trailing end of the legend row.
    const auto pair = [legend, legendRow](const QString& symbol, const QString& text) {
        auto* box = new QHBoxLayout;
        box->setSpacing(4);
        box->addWidget(IntakeViewKit::symbol(symbol, 10, Color::corvelTextSecondary(), legend));
        box->addWidget(ClassicListKit::label(text, 12, CorvelFontWeight::regular, Color::corvelTextSecondary(), legend));
        legendRow->addLayout(box);
    };
    pair(QStringLiteral("checkmark.square"), QStringLiteral("merge select"));
    auto* legendDivider = new QWidget(legend);
    legendDivider->setFixedSize(1, 12);
    legendDivider->setAutoFillBackground(true);
    QPalette palette = legendDivider->palette();
    palette.setColor(QPalette::Window, Color::corvelDivider());
    legendDivider->setPalette(palette);
    legendRow->addWidget(legendDivider);
    pair(QStringLiteral("line.3.horizontal"), QStringLiteral("Drag onto a line in another scene to move it there"));
    column->addWidget(legend);
}

void ScriptKeywordsPanel::rebuildToolbar()
{
    // Does nothing unless the classic toolbar exists and both models are present.
    if (!m_toolbar || !m_appState || !m_screen)
        return;
    const qsizetype lines = m_appState->keywords().size();
    const qsizetype selected = m_screen->selectedKeywordIds().size();
    const bool hasLines = lines > 0;
    // Direct children are the labels, buttons and dividers; the toolbar's layout is not a QWidget.
    // With no lines, all of them are hidden and nothing else is updated.
    for (QWidget* child : m_toolbar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setVisible(hasLines);
    if (!hasLines)
        return;
    // The findChild lookups rely on buildClassic having created the named widgets along with
    // m_toolbar. For example, 5 lines with 1 selected shows "5 script lines (1 selected)" with
    // Merge hidden. With 2 selected, Merge appears with the tooltip "Merge 2 selected script lines
    // into one".
    m_toolbar->findChild<QLabel*>(QStringLiteral("lineCount"))->setText(QStringLiteral("%1 script lines").arg(lines));
    auto* selection = m_toolbar->findChild<QLabel*>(QStringLiteral("selectionCount"));
    selection->setText(QStringLiteral("(%1 selected)").arg(selected));
    selection->setVisible(selected > 0);
    auto* merge = m_toolbar->findChild<QPushButton*>(QStringLiteral("toolbarMerge"));
    merge->setVisible(selected >= 2);
    // The tooltip is reinstalled on every rebuild so its count matches the current selection.
    corvel::CorvelTooltip::install(merge, QStringLiteral("Merge %1 selected script lines into one").arg(selected),
                                   std::nullopt, corvel::CorvelEdge::top);
}

QWidget* ScriptKeywordsPanel::toolbarControl(const QString& name) const
{
    // Searches the direct children by accessible name, so the first match wins. Returns null when
    // no classic toolbar exists or no child has that name.
    if (!m_toolbar)
        return nullptr;
    for (QWidget* child : m_toolbar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->accessibleName() == name)
            return child;
    }
    return nullptr;
}

void ScriptKeywordsPanel::selectAllForMerge()
{
    if (!m_appState || !m_screen)
        return;
    // Collects the id of every keyword in the app state. With no keywords, this writes an empty
    // selection.
    QSet<QUuid> all;
    for (const DialogueKeyword& line : m_appState->keywords())
        all.insert(line.id);
    m_screen->setSelectedKeywordIds(all);
}

void ScriptKeywordsPanel::deselectAllForMerge()
{
    if (m_screen)
        m_screen->setSelectedKeywordIds({});
}

void ScriptKeywordsPanel::toggleMergeSelection(const QUuid& id)
{
    if (!m_screen)
        return;
    QSet<QUuid> selection = m_screen->selectedKeywordIds();
    // QSet::remove reports whether the id was present, so a selected id is dropped and an
    // unselected one is added. The whole set is then written back in a single call.
    if (!selection.remove(id))
        selection.insert(id);
    m_screen->setSelectedKeywordIds(selection);
}

void ScriptKeywordsPanel::resizeEvent(QResizeEvent* event)
{
    // Resizing the panel also repositions the floating buttons, in addition to the list area's own
    // resize and show events.
    QWidget::resizeEvent(event);
    placeFloatingButtons();
}

bool ScriptKeywordsPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Show is handled along with Resize, so the buttons get placed once the area first appears.
    // The base eventFilter result is returned, so the event still reaches the area.
    if (watched == m_listArea && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeFloatingButtons();
    return QWidget::eventFilter(watched, event);
}

void ScriptKeywordsPanel::placeFloatingButtons()
{
    if (!m_floating || !m_listArea)
        return;
    // adjustSize settles the buttons' size first. The geometry then puts the buttons' bottom-right
    // corner on the area's bottom-right corner, and their 11-pixel margins supply the inset. For
    // example, an area of 600×400 with a hint of 260×58 gives geometry (340, 342, 260, 58).
    m_floating->adjustSize();
    const QSize size = m_floating->sizeHint();
    m_floating->setGeometry(m_listArea->width() - size.width(), m_listArea->height() - size.height(), size.width(),
                            size.height());
    // raise keeps the buttons above the scroll area, a sibling that was created before them.
    m_floating->raise();
}
