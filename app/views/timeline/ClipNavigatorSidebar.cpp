/*
 * Lists the editor's clip groups as clickable rows in a scrolling column and tracks which takes
 * are done. The result of buildClipGroups is cached. sidebarBlocks folds runs of dissolved camera
 * angles of one take into a block with a header and indented angle rows. Each row or header is
 * registered in m_rows under its row ID or take ID. Editor changes to clips, clip names or
 * dissolved groups rebuild everything. A new current clip, or a change to the completed set, only
 * recolours through refreshLook, which finds widgets via m_rows and their child object names. Done
 * state lives in the application state's completed set, keyed by take ID. The sidebar also
 * publishes its hover and an arrow-key handler into the editor state, and withdraws them when
 * destroyed.
 */
#include "views/timeline/ClipNavigatorSidebar.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "editor/EditorState.h"
#include "editor/editing/ClipNavigation.h"
#include "model/AppState.h"
#include "views/timeline/TimelineStyle.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>
#include <algorithm>

namespace {

// A rounded, filled area that answers a click and a right click.
class RoundedArea : public QWidget {
public:
    using QWidget::QWidget;
    // Corner radius in pixels for the painted fill.
    double radius = 4;
    // Transparent by default, in which case nothing is painted.
    QColor fill = Qt::transparent;
    // The left-click action; when it is unset, presses go to QWidget's default handling.
    std::function<void()> onClick;
    // Fills the context menu; an empty menu is never shown.
    std::function<void(QMenu&)> fillMenu;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Skips painting entirely, so an uncoloured row leaves the glass beneath it untouched.
        if (fill.alpha() == 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        p.fillPath(path, fill);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepting the press keeps it from propagating to the parent row or block.
        if (event->button() == Qt::LeftButton && onClick) {
            event->accept();
            onClick();
            return;
        }
        QWidget::mousePressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (!fillMenu)
            return;
        // The menu is built for each right click and run modally with exec, so the menu and its
        // actions are gone once exec returns.
        QMenu menu;
        fillMenu(menu);
        if (!menu.actions().isEmpty())
            menu.exec(event->globalPos());
    }
};

// Makes a plain symbol button whose tooltip text also serves as its accessible name; the button
// never takes keyboard focus.
corvel::CorvelStyledButton* iconButton(const QString& symbol, double size, const QColor& color, const QString& tooltip,
                                       QWidget* parent)
{
    auto* button = new corvel::CorvelStyledButton(std::make_shared<corvel::CorvelPlainButtonStyle>(), QString(), parent);
    button->setSymbol(symbol, size);
    button->setForeground(color);
    button->setAccessibleName(tooltip);
    button->setFocusPolicy(Qt::NoFocus);
    corvel::CorvelTooltip::install(button, tooltip, std::nullopt, corvel::CorvelEdge::bottom);
    return button;
}

// A label in the timeline's system font and the given colour that ignores the mouse.
QLabel* textLabel(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(TimelineStyle::systemFont(size, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // Lets clicks and right clicks pass through to the row beneath, so the whole row acts as one
    // target.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}

// ---- Pure parts -------------------------------------------------------------------------------------

QList<SidebarBlock> ClipNavigatorSidebar::sidebarBlocks(const QList<ClipGroup>& groups)
{
    QList<SidebarBlock> out;
    // Walks the list once; index i jumps past every angle gathered into a block.
    qsizetype i = 0;
    while (i < groups.size()) {
        const ClipGroup& g = groups[i];
        // Each ordinary group becomes its own take block.
        if (!g.isDissolvedAngle()) {
            SidebarBlock block;
            block.group = g;
            out.append(block);
            ++i;
            continue;
        }
        SidebarBlock block;
        block.kind = SidebarBlock::Kind::dissolved;
        block.takeId = g.id;
        block.takeLabel = g.takeLabel();
        qsizetype j = i;
        // Gathers the run of consecutive angles with the same ID, starting with g itself. Example:
        // groups A, T-angle1, T-angle2, B give the blocks A, T (two angles), B. Angles of one take
        // that are split by another group become separate blocks.
        while (j < groups.size() && groups[j].isDissolvedAngle() && groups[j].id == g.id)
            block.angles.append(groups[j++]);
        out.append(block);
        i = j;
    }
    return out;
}

ClipNavigatorSidebar::Progress ClipNavigatorSidebar::progress(const QList<ClipGroup>& groups,
                                                              const QSet<QString>& doneTakes)
{
    QSet<QString> seen;
    Progress p;
    for (const ClipGroup& g : groups) {
        // Angles share their take's ID, so each take counts once. Example: IDs T, T, U with T done
        // give total 2 and done 1. Done IDs that are absent from the list add nothing.
        if (seen.contains(g.id))
            continue;
        seen.insert(g.id);
        ++p.total;
        if (doneTakes.contains(g.id))
            ++p.done;
    }
    return p;
}

bool ClipNavigatorSidebar::isCurrentGroup(const ClipGroup& group, int currentClipIndex)
{
    // A group is current when any member's first value equals the editor's current clip index.
    return std::any_of(group.clips.begin(), group.clips.end(),
                       [&](const auto& member) { return member.first == currentClipIndex; });
}

// ---- The view --------------------------------------------------------------------------------------------

ClipNavigatorSidebar::ClipNavigatorSidebar(AppState& appState, EditorState& editor, QWidget* parent)
    : QWidget(parent), m_appState(appState), m_editor(&editor)
{
    setAccessibleName(QStringLiteral("Clip Navigator"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QHBoxLayout();
    header->addStretch(1);
    // The stretch before the counter aligns it to the right.
    m_counter = textLabel(QString(), 11, QFont::Bold, corvel::Color::corvelTextSecondary(), this);
    m_counter->setAccessibleName(QStringLiteral("Takes Done"));
    header->addWidget(m_counter);
    column->addLayout(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list lies on the panel's glass: nothing of it paints a background.
    QPalette clear = m_scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    m_scroll->setPalette(clear);
    // Otherwise the viewport would fill its own background over the glass.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget();
    m_list->setPalette(clear);
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(6, 0, 6, 0);
    m_listLayout->setSpacing(2);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);

    // Structural changes rebuild all rows; a new current clip only recolours and scrolls.
    connect(&editor, &EditorState::changed, this, [this](EditorState::Field field) {
        using F = EditorState::Field;
        if (field == F::clipNames || field == F::dissolvedClipGroupIDs || field == F::clips) {
            rebuildGroups();
        } else if (field == F::currentClipIndex) {
            refreshLook();
            followCurrentClip();
        }
    });
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::completedClipGroups)
            refreshLook();
    });
    // Fills the list at construction, so it is not empty before the first change.
    rebuildGroups();
}

ClipNavigatorSidebar::~ClipNavigatorSidebar()
{
    // Clears the hover only when it still names this panel, which leaves another panel's hover
    // alone.
    if (m_editor && m_editor->hoveredPanel == EditorState::HoveredMiniTimelinePanel::clipGroups)
        m_editor->hoveredPanel.reset();
    // Drops the arrow handler, so the editor no longer routes arrow keys here.
    if (m_editor)
        m_editor->clipGroupsArrowHandler = nullptr;
}

bool ClipNavigatorSidebar::isTakeDone(const QString& id) const { return m_appState.completedClipGroups().contains(id); }

void ClipNavigatorSidebar::toggleTakeDone(const QString& id)
{
    // Flips the ID in a copy and stores the whole set; the recolouring follows from the state's
    // completedClipGroups change.
    SceneKeySet done = m_appState.completedClipGroups();
    if (done.contains(id))
        done.remove(id);
    else
        done.insert(id);
    m_appState.setCompletedClipGroups(done);
}

void ClipNavigatorSidebar::selectAdjacentGroup(int offset)
{
    // With no groups there is nothing to move between.
    if (m_editor && !m_cachedGroups.isEmpty())
        ClipNavigation::selectAdjacentClipGroup(*m_editor, m_cachedGroups, offset);
}

void ClipNavigatorSidebar::selectClip(int index)
{
    if (m_editor)
        m_editor->loadClip(index);
}

void ClipNavigatorSidebar::toggleDissolved(const QString& id)
{
    if (m_editor)
        ClipNavigation::toggleClipGroupDissolved(*m_editor, id);
}

QString ClipNavigatorSidebar::counterText() const { return m_counter->text(); }

QWidget* ClipNavigatorSidebar::rowWidget(const QString& rowID) const { return m_rows.value(rowID); }

void ClipNavigatorSidebar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Retries the build when the list is still empty, for example before clips were loaded.
    if (m_cachedGroups.isEmpty())
        rebuildGroups();
    if (m_editor) {
        // The handler can outlive this widget inside the editor state; the guarded pointer turns a
        // late call into a no-op.
        QPointer<ClipNavigatorSidebar> self(this);
        m_editor->clipGroupsArrowHandler = [self](int offset) {
            if (self)
                self->selectAdjacentGroup(offset);
        };
    }
}

void ClipNavigatorSidebar::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // Marks the clip groups panel as hovered in the editor state.
    if (m_editor)
        m_editor->hoveredPanel = EditorState::HoveredMiniTimelinePanel::clipGroups;
}

void ClipNavigatorSidebar::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Resets the hover only when it is still ours, as the destructor does.
    if (m_editor && m_editor->hoveredPanel == EditorState::HoveredMiniTimelinePanel::clipGroups)
        m_editor->hoveredPanel.reset();
}

void ClipNavigatorSidebar::rebuildGroups()
{
    if (!m_editor)
        return;
    // The dissolved IDs decide which takes come back split into angle groups.
    m_cachedGroups = ClipNavigation::buildClipGroups(*m_editor, m_editor->dissolvedClipGroupIDs());
    rebuildRows();
}

void ClipNavigatorSidebar::rebuildRows()
{
    // Calling takeAt(0) until the layout is empty removes every item, including the previous
    // trailing stretch.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        // Uses deleteLater rather than delete because a rebuild can start from a click on one of
        // these rows, such as a chevron toggling dissolve, and the sender must survive until its
        // signal returns.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The old widgets are pending deletion, so their IDs must no longer resolve.
    m_rows.clear();
    for (const SidebarBlock& block : sidebarBlocks()) {
        if (block.kind == SidebarBlock::Kind::take)
            m_listLayout->addWidget(makeRow(block.group, m_list));
        else
            m_listLayout->addWidget(makeDissolvedBlock(block, m_list));
    }
    // Keeps the rows at the top of the scroll area.
    m_listLayout->addStretch(1);
    // New rows start uncoloured; this call applies the current and done states.
    refreshLook();
}

QWidget* ClipNavigatorSidebar::makeRow(const ClipGroup& group, QWidget* parent)
{
    auto* row = new RoundedArea(parent);
    // The row's fill stays transparent until refreshLook colours it.
    row->radius = 4;
    row->setAccessibleName(group.displayName);
    row->setProperty("rowID", group.rowID());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 4, 6, 4);
    line->setSpacing(6);
    const QString takeId = group.id;
    if (!group.isDissolvedAngle()) {
        // Only a take that can be split gets the chevron. Otherwise a 10-pixel gap matches the
        // chevron's fixed width, so names stay aligned.
        if (group.canDissolve()) {
            auto* chevron = iconButton(QStringLiteral("chevron.right"), 9, TimelineStyle::grey(0.7),
                                       QStringLiteral("Show camera angles separately — each angle is its own clip with its own keywords"),
                                       row);
            chevron->setFixedWidth(10);
            connect(chevron, &QAbstractButton::clicked, this, [this, takeId]() { toggleDissolved(takeId); });
            line->addWidget(chevron);
        } else {
            line->addSpacing(10);
        }
        // Angles get no done button, because done is tracked per take on the block header.
        auto* done = iconButton(QStringLiteral("circle"), 13, TimelineStyle::grey(0.5),
                                QStringLiteral("Mark clip group as done"), row);
        done->setObjectName(QStringLiteral("doneButton"));
        connect(done, &QAbstractButton::clicked, this, [this, takeId]() { toggleTakeDone(takeId); });
        line->addWidget(done);
    }
    // Angle names use medium weight, below the bold weight of their take header.
    QLabel* name = textLabel(group.displayName, 11, group.isDissolvedAngle() ? QFont::Medium : QFont::Bold,
                             TimelineStyle::white(0.7), row);
    name->setObjectName(QStringLiteral("name"));
    line->addWidget(name);
    if (!group.cameraLabels.isEmpty()) {
        QLabel* cams = textLabel(group.cameraLabels.join(QStringLiteral(", ")), 8, QFont::Normal, TimelineStyle::grey(0.6), row);
        cams->setObjectName(QStringLiteral("cameras"));
        line->addWidget(cams);
    }
    line->addStretch(1);
    // Clip pairs carry the clip index first; a group with no clips gets -1, and a click on it does
    // nothing.
    const int firstClip = group.clips.isEmpty() ? -1 : group.clips.first().first;
    row->onClick = [this, firstClip]() {
        if (firstClip >= 0)
            selectClip(firstClip);
    };
    const bool angle = group.isDissolvedAngle();
    const bool canDissolve = group.canDissolve();
    // Angles offer combining and splittable takes offer splitting; other rows leave the menu
    // empty, so no menu appears.
    row->fillMenu = [this, takeId, angle, canDissolve](QMenu& menu) {
        if (angle)
            connect(menu.addAction(QStringLiteral("Combine Camera Angles")), &QAction::triggered, this,
                    [this, takeId]() { toggleDissolved(takeId); });
        else if (canDissolve)
            connect(menu.addAction(QStringLiteral("Show Camera Angles Separately")), &QAction::triggered, this,
                    [this, takeId]() { toggleDissolved(takeId); });
    };
    // Recorded by row ID so that refreshLook and followCurrentClip can find it again.
    m_rows.insert(group.rowID(), row);
    return row;
}

QWidget* ClipNavigatorSidebar::makeDissolvedBlock(const SidebarBlock& block, QWidget* parent)
{
    auto* box = new RoundedArea(parent);
    box->radius = 6;
    // The card fill marks the whole take; refreshLook never recolours this box, only its header
    // and angle rows.
    box->fill = corvel::Color::corvelCardFill();
    box->setAccessibleName(block.takeLabel);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(2);

    // The header has no click action, so a left click on it selects nothing.
    auto* header = new RoundedArea(box);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(6, 4, 6, 4);
    line->setSpacing(6);
    const QString takeId = block.takeId;
    auto* chevron = iconButton(QStringLiteral("chevron.down"), 9, TimelineStyle::grey(0.7),
                               QStringLiteral("Combine camera angles back into one row"), header);
    chevron->setFixedWidth(10);
    connect(chevron, &QAbstractButton::clicked, this, [this, takeId]() { toggleDissolved(takeId); });
    line->addWidget(chevron);
    auto* done = iconButton(QStringLiteral("circle"), 13, TimelineStyle::grey(0.5),
                            QStringLiteral("Mark the whole take as done — Done tracks the take, not the single angle"), header);
    done->setObjectName(QStringLiteral("doneButton"));
    connect(done, &QAbstractButton::clicked, this, [this, takeId]() { toggleTakeDone(takeId); });
    line->addWidget(done);
    QLabel* name = textLabel(block.takeLabel, 11, QFont::Bold, TimelineStyle::white(0.7), header);
    name->setObjectName(QStringLiteral("name"));
    line->addWidget(name);
    // Shows how many angles the run gathered.
    line->addWidget(textLabel(QStringLiteral("%1 angles").arg(block.angles.size()), 8, QFont::Normal,
                              TimelineStyle::grey(0.6), header));
    line->addStretch(1);
    header->fillMenu = [this, takeId](QMenu& menu) {
        connect(menu.addAction(QStringLiteral("Combine Camera Angles")), &QAction::triggered, this,
                [this, takeId]() { toggleDissolved(takeId); });
    };
    header->setProperty("takeHeader", takeId);
    // Registered under the take ID, whereas angle rows use their row IDs.
    m_rows.insert(takeId, header);
    column->addWidget(header);

    auto* angles = new QHBoxLayout();
    angles->setContentsMargins(0, 0, 0, 0);
    angles->setSpacing(0);
    // Indents the vertical rule by 27 pixels, and the angle rows sit 7 pixels past it.
    angles->addSpacing(27);
    // A 1-pixel filled widget draws the rule that ties the angle rows to the header.
    auto* rule = new QWidget(box);
    rule->setFixedWidth(1);
    rule->setAutoFillBackground(true);
    QPalette pal = rule->palette();
    pal.setColor(QPalette::Window, corvel::Color::corvelFloatingStroke());
    rule->setPalette(pal);
    angles->addWidget(rule);
    angles->addSpacing(7);
    auto* rows = new QVBoxLayout();
    rows->setSpacing(2);
    for (const ClipGroup& angle : block.angles)
        rows->addWidget(makeRow(angle, box));
    angles->addLayout(rows, 1);
    column->addLayout(angles);
    return box;
}

void ClipNavigatorSidebar::refreshLook()
{
    if (!m_editor)
        return;
    const int current = m_editor->currentClipIndex();
    const Progress p = progress(m_cachedGroups, m_appState.completedClipGroups());
    m_counter->setText(progressText(p));
    QPalette counterPal = m_counter->palette();
    // Green only when every take is done and there is at least one, so an empty list is not shown
    // as complete.
    counterPal.setColor(QPalette::WindowText, p.done == p.total && p.total > 0 ? TimelineStyle::green()
                                                                                : corvel::Color::corvelTextSecondary());
    m_counter->setPalette(counterPal);

    // With colourRow false, a widget's fill is left alone while its name and done button are still
    // restyled.
    const auto paint = [&](QWidget* row, bool isCurrent, bool isDone, bool colourRow) {
        // Every widget in m_rows is a RoundedArea, made either by makeRow or as a block header, so
        // the cast holds.
        auto* area = static_cast<RoundedArea*>(row);
        if (colourRow) {
            // Current outranks done, so the accent tint shows even on a finished take.
            area->fill = isCurrent ? TimelineStyle::accent(0.12) : isDone ? TimelineStyle::green(0.04) : QColor(Qt::transparent);
            area->update();
        }
        if (auto* name = row->findChild<QLabel*>(QStringLiteral("name"))) {
            QPalette pal = name->palette();
            pal.setColor(QPalette::WindowText,
                         isCurrent ? TimelineStyle::white() : isDone ? TimelineStyle::green(0.8) : TimelineStyle::white(0.7));
            name->setPalette(pal);
        }
        // Angle rows have no done button, so only take rows and headers change symbol.
        if (auto* done = row->findChild<corvel::CorvelStyledButton*>(QStringLiteral("doneButton"))) {
            done->setSymbol(isDone ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 13);
            done->setForeground(isDone ? TimelineStyle::green() : TimelineStyle::grey(0.5));
        }
    };
    for (const SidebarBlock& block : sidebarBlocks()) {
        if (block.kind == SidebarBlock::Kind::take) {
            if (QWidget* row = m_rows.value(block.group.rowID()))
                paint(row, isCurrentGroup(block.group, current), isTakeDone(block.group.id), true);
            continue;
        }
        // All angles share the take's done state.
        const bool done = isTakeDone(block.takeId);
        bool holds = false;
        for (const ClipGroup& angle : block.angles) {
            const bool isCurrent = isCurrentGroup(angle, current);
            // The header counts as current when any of its angles holds the current clip.
            holds = holds || isCurrent;
            if (QWidget* row = m_rows.value(angle.rowID()))
                paint(row, isCurrent, done, true);
        }
        // The header is painted with colourRow false, so the block's card fill stays in place.
        if (QWidget* header = m_rows.value(block.takeId))
            paint(header, holds, done, false);
    }
}

void ClipNavigatorSidebar::followCurrentClip()
{
    if (!m_editor)
        return;
    for (const ClipGroup& g : m_cachedGroups) {
        // The first group holding the current clip decides which row to scroll to.
        if (isCurrentGroup(g, m_editor->currentClipIndex())) {
            QWidget* row = m_rows.value(g.rowID());
            // When no row is registered for the group, nothing scrolls.
            if (!row)
                return;
            // Centre the row, eased over 0.2 s.
            QScrollBar* bar = m_scroll->verticalScrollBar();
            // Takes the row's vertical centre in list coordinates, which is what the scroll value
            // measures.
            const int rowCentre = row->mapTo(m_list, QPoint(0, row->height() / 2)).y();
            // Example: a row centred at 500 in a 300-high viewport aims at 350. The value is
            // clamped to the bar's range, so rows near either end stop at the limits.
            const int target = std::clamp(rowCentre - m_scroll->viewport()->height() / 2, bar->minimum(), bar->maximum());
            // Parented to this widget and deleted when stopped, so repeated moves leave nothing
            // behind.
            auto* animation = new QPropertyAnimation(bar, "value", this);
            animation->setDuration(200);
            animation->setEasingCurve(QEasingCurve::InOutQuad);
            animation->setStartValue(bar->value());
            animation->setEndValue(target);
            animation->start(QAbstractAnimation::DeleteWhenStopped);
            return;
        }
    }
}
