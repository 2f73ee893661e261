/*
 * Draws scene tabs and keeps the strip of them in step with the working document. SceneTabBar
 * reacts to store changes of the selected scenes, the active scene and the keywords by building a
 * text model of each tab: its scene, its line count and an active mark. It recreates the tabs only
 * when that model differs. Each SceneTab paints itself and passes clicks and context-menu requests
 * to callbacks. The bar sets those callbacks so that a click makes the scene active and the menu
 * either sets the start-number target and prompt flag or merges scenes.
 */
#include "views/scripteditor/SceneTabBar.h"

#include "CorvelColor.h"
#include "scripteditor/ScriptDocumentStore.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Active titles are DemiBold; sizeHint and paintEvent measure with the active font, so a tab keeps
// its size when it becomes active.
QFont titleFont(bool active)
{
    QFont f;
    f.setPixelSize(12);
    f.setWeight(active ? QFont::DemiBold : QFont::Normal);
    return f;
}

QFont countFont()
{
    QFont f;
    f.setPixelSize(9);
    return f;
}

}

// ---- Tab -----------------------------------------------------------------------------------------

SceneTab::SceneTab(const QString& scene, const QString& title, const QString& count, bool active, QWidget* parent)
    : QWidget(parent)
    , m_scene(scene)
    , m_title(title)
    , m_count(count)
    , m_active(active)
{
    setAccessibleName(title + QStringLiteral(", ") + count);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SceneTab::sizeHint() const
{
    const QFontMetrics title(titleFont(true));
    const QFontMetrics count(countFont());
    // Width is the wider of title and count plus 28 px; height is title line, 2 px gap, count line
    // and 12 px. For example, a 60 px title over a 40 px count gives 88 px.
    const int w = std::max(title.horizontalAdvance(m_title), count.horizontalAdvance(m_count)) + 28;
    return {w, title.height() + 2 + count.height() + 12};
}

void SceneTab::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the active tab gets the rounded 18% accent background.
    if (m_active) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(shape, corvel::withOpacity(corvel::Color::corvelAccent(), 0.18));
    }
    // The title's box starts 6 px down and takes its height from the bold metrics, matching
    // sizeHint.
    const QFontMetrics title(titleFont(true));
    p.setFont(titleFont(m_active));
    p.setPen(Qt::white);
    p.drawText(QRect(0, 6, width(), title.height()), Qt::AlignHCenter | Qt::AlignVCenter, m_title);
    p.setFont(countFont());
    p.setPen(corvel::Color::corvelTextSecondary());
    // The count sits 2 px below the title, the same gap sizeHint allows.
    p.drawText(QRect(0, 6 + title.height() + 2, width(), QFontMetrics(countFont()).height()), Qt::AlignCenter, m_count);
}

void SceneTab::mouseReleaseEvent(QMouseEvent* event)
{
    // onClick runs on every mouse release the tab receives, after the base handling.
    QWidget::mouseReleaseEvent(event);
    if (onClick)
        onClick();
}

void SceneTab::contextMenuEvent(QContextMenuEvent* event)
{
    if (onContextMenu)
        onContextMenu(event->globalPos());
    // Accepted even with no callback, so the request does not travel on to the parent.
    event->accept();
}

// ---- Bar -----------------------------------------------------------------------------------------

SceneTabBar::SceneTabBar(ScriptDocumentStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
{
    setAccessibleName(QStringLiteral("Scenes"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // The viewport and strip stay transparent so the bar's own background shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_strip = new QWidget;
    m_strip->setAutoFillBackground(false);
    m_strip->setAttribute(Qt::WA_TranslucentBackground);
    m_row = new QHBoxLayout(m_strip);
    m_row->setContentsMargins(12, 4, 12, 4);
    m_row->setSpacing(2);
    m_scroll->setWidget(m_strip);
    m_strip->setAutoFillBackground(false); // the scroll area turned it on
    column->addWidget(m_scroll);
    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(corvel::Color::corvelDivider().name(QColor::HexArgb)));
    column->addWidget(m_divider);

    // Only these three members can change the tabs; rebuild also skips work when the model comes
    // out the same.
    connect(&store, &ScriptDocumentStore::changed, this, [this](ScriptDocumentStore::Member member) {
        using M = ScriptDocumentStore::Member;
        if (member == M::selectedScenes || member == M::activeScene || member == M::keywords)
            rebuild();
    });
    rebuild();
}

QString SceneTabBar::label(const QString& scene)
{
    // The unassigned key is shown as it is; "12" becomes "Scene 12".
    return scene == ScriptDocumentStore::unassigned() ? scene : QStringLiteral("Scene ") + scene;
}

QString SceneTabBar::lineCountText(qsizetype count)
{
    // Only exactly 1 takes the singular.
    return QString::number(count) + (count == 1 ? QStringLiteral(" line") : QStringLiteral(" lines"));
}

void SceneTabBar::populateMenu(QMenu& menu, const QString& scene)
{
    // The item needs both the store's permission and a real scene. The target scene is written
    // before the flag, so it is already set when the flag opens the prompt and when the prompt
    // commits.
    if (m_store.offersStartNumber() && scene != ScriptDocumentStore::unassigned()) {
        QAction* start = menu.addAction(QStringLiteral("Set Starting Number…"));
        connect(start, &QAction::triggered, this, [this, scene]() {
            m_store.setStartNumberTargetScene(scene);
            m_store.setShowStartNumberPrompt(true);
        });
    }
    // The submenu appears only if there are partners. Each action captures scene and partner by
    // value, so it stays valid after the tabs are rebuilt.
    const QStringList partners = m_store.mergeTargets(scene);
    if (!partners.isEmpty()) {
        QMenu* merge = menu.addMenu(QStringLiteral("Merge with…"));
        for (const QString& partner : partners) {
            QAction* action = merge->addAction(label(partner));
            connect(action, &QAction::triggered, this, [this, scene, partner]() { m_store.mergeScene(scene, partner); });
        }
    }
}

void SceneTabBar::setSuppressed(bool suppressed)
{
    m_suppressed = suppressed;
    // Same visibility rule as rebuild: hidden when suppressed or when no scene is selected.
    setHidden(m_suppressed || m_store.selectedScenes().isEmpty());
}

void SceneTabBar::rebuild()
{
    const QStringList scenes = m_store.selectedScenes();
    QStringList model;
    // For an active scene "12" with 3 lines, the entry is "12\n3 lines\n*". The list therefore
    // changes with any change of order, count, line total or active scene.
    for (const QString& scene : scenes)
        model << scene + QLatin1Char('\n') + lineCountText(m_store.linesForScene(scene).size())
                + (m_store.activeScene() == scene ? QStringLiteral("\n*") : QString());
    // Visibility is updated on every call, even when the tabs themselves stay.
    setHidden(m_suppressed || scenes.isEmpty());
    // An identical model keeps the existing tabs and their callbacks.
    if (model == m_model)
        return;
    m_model = model;
    // A tab may be the one whose click led here: it goes once the event is over.
    for (SceneTab* tab : std::as_const(m_tabs)) {
        tab->hide();
        tab->deleteLater();
    }
    m_tabs.clear();
    // Takes out every layout item, including the previous stretch; the old tab widgets themselves
    // go through deleteLater above.
    while (m_row->count() > 0)
        delete m_row->takeAt(0);
    for (const QString& scene : scenes) {
        auto* tab = new SceneTab(scene, label(scene), lineCountText(m_store.linesForScene(scene).size()),
                                 m_store.activeScene() == scene, m_strip);
        tab->show();
        tab->onClick = [this, scene]() { m_store.setActiveScene(scene); };
        tab->onContextMenu = [this, scene](const QPoint& at) {
            // The menu is built fresh from the store on each request, and an empty menu
            // (unassigned scene, no merge partners) is not shown.
            QMenu menu(this);
            populateMenu(menu, scene);
            if (!menu.isEmpty())
                menu.exec(at);
        };
        m_row->addWidget(tab, 0, Qt::AlignVCenter);
        m_tabs.append(tab);
    }
    // The trailing stretch keeps the tabs packed to the left.
    m_row->addStretch();
    // The first tab's height plus the row's 4 px top and bottom margins; with no tabs the scroll
    // area collapses to 0.
    const int h = m_tabs.isEmpty() ? 0 : m_tabs.first()->sizeHint().height() + 8;
    m_scroll->setFixedHeight(h);
}
