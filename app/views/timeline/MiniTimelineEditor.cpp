/*
 * Builds the timeline editor pane: a stretching video area, a fixed-height transport row, and a
 * fixed-height timeline area whose scroll area holds the lanes at the fixed y positions from
 * TimelineGeometry. Editor change signals drive relayout when pixels per second can change, the
 * locked-edit notice, the label picker and the keyboard view; the app state's session generation
 * triggers a reload. showEvent and hideEvent map to appeared and disappeared, which load or commit
 * the editor and claim or release the active-editor slot, and m_onScreen gates the updates to the
 * notice and the keyboard. The full-screen icon follows the top-level window's state through an
 * event filter.
 */
#include "views/timeline/MiniTimelineEditor.h"

#include "CorvelButtonStyles.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "editor/EditorState.h"
#include "editor/drag/DragPreviewState.h"
#include "editor/editing/KeywordChange.h"
#include "model/AppState.h"
#include "model/keywords/KeywordNumbering.h"
#include "model/keywords/KeywordSuffix.h"
#include "views/palette/MiniTimelinePopupHost.h"
#include "views/timeline/LockedEditNotice.h"
#include "views/timeline/MiniTimelineCaptionTrack.h"
#include "views/timeline/MiniTimelineMainTrack.h"
#include "views/timeline/MiniTimelineRulerTrack.h"
#include "views/timeline/MiniTimelineTransportBar.h"
#include "views/timeline/MiniTimelineVideoArea.h"
#include "views/timeline/MiniTimelineZusatztitelLabelPicker.h"
#include "views/timeline/MiniTimelineZusatztitelTrack.h"
#include "views/timeline/TimelineContentView.h"
#include "views/timeline/TimelineGeometry.h"
#include "views/timeline/TimelineInteractionView.h"
#include "views/timeline/TimelineKeyboardView.h"
#include "views/timeline/TimelineMarkerLines.h"
#include "views/timeline/TimelineScrollArea.h"
#include "views/timeline/TimelineStyle.h"
#include "views/timeline/WaveformImageView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>
#include <cmath>

using namespace TimelineGeometry;

namespace {

// Pinch thresholds: a magnification above 1.08 zooms in and one below 0.92 zooms out; anything in
// between does nothing.
constexpr double pinchZoomIn = 1.08;
constexpr double pinchZoomOut = 0.92;

QString fullScreenSymbol(bool on)
{
    // With full screen on, the button shows the collapsing arrows.
    return on ? QStringLiteral("arrow.down.right.and.arrow.up.left") : QStringLiteral("arrow.up.left.and.arrow.down.right");
}

// A plain dark area with a fixed role.
QWidget* makeArea(QWidget* parent, const QString& name)
{
    auto* area = new QWidget(parent);
    area->setAccessibleName(name);
    area->setAttribute(Qt::WA_NoSystemBackground);
    return area;
}

}

MiniTimelineEditor::MiniTimelineEditor(AppState& appState, EditorState& editor, QWidget* parent, SessionManager* sessions)
    : QWidget(parent)
    , m_appState(appState)
    , m_editor(editor)
    , m_editorAlive(&editor)
    , m_sessions(sessions)
{
    setAccessibleName(QStringLiteral("Timeline Editor"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, TimelineStyle::rgb(0.067, 0.067, 0.075));
    setPalette(pal);
    // The app state is attached only when the editor has none, so an editor that is already bound
    // keeps its own.
    if (!editor.appState())
        editor.setAppState(&appState);
    m_dragPreview = new DragPreviewState(this);

    // The keyboard view lies behind everything, as large as the pane.
    m_keyboard = new TimelineKeyboardView(this);
    m_keyboard->setAccessibleName(QStringLiteral("Timeline Keys"));
    // Lowered so every later child is stacked above it.
    m_keyboard->lower();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_videoArea = new MiniTimelineVideoArea(editor, this);
    // A stretch of 1 gives the video area all the height left by the fixed-height rows.
    column->addWidget(m_videoArea, 1);

    m_transportRow = makeArea(this, QStringLiteral("Transport Row"));
    m_transportRow->setFixedHeight(int(transportHeight));
    auto* transport = new QHBoxLayout(m_transportRow);
    transport->setContentsMargins(0, 0, 6, 0);
    transport->setSpacing(6);
    m_transportBar = new MiniTimelineTransportBar(appState, editor, m_transportRow);
    transport->addWidget(m_transportBar, 1);
    m_fullScreenButton = new corvel::CorvelStyledButton(std::make_shared<corvel::CorvelPlainButtonStyle>(), QString(),
                                                        m_transportRow);
    m_fullScreenButton->setSymbol(fullScreenSymbol(false), 13);
    m_fullScreenButton->setForeground(TimelineStyle::white(0.8));
    m_fullScreenButton->setAccessibleName(QStringLiteral("Toggle Full Screen"));
    corvel::CorvelTooltip::install(m_fullScreenButton, QStringLiteral("Toggle Full Screen"), std::nullopt,
                                   corvel::CorvelEdge::bottom);
    // Clicking the button does not take keyboard focus.
    m_fullScreenButton->setFocusPolicy(Qt::NoFocus);
    connect(m_fullScreenButton, &QAbstractButton::clicked, this, &MiniTimelineEditor::toggleFullScreen);
    transport->addWidget(m_fullScreenButton, 0, Qt::AlignVCenter);
    column->addWidget(m_transportRow);

    // The timeline area: the scroll view inset 4 points on each side.
    m_timelineArea = makeArea(this, QStringLiteral("Timeline Area"));
    m_timelineArea->setFixedHeight(int(timelineAreaHeight));
    // Through the filter, a press in the area closes the popups and a resize re-centres the
    // notice.
    m_timelineArea->installEventFilter(this);
    auto* areaLayout = new QHBoxLayout(m_timelineArea);
    areaLayout->setContentsMargins(int(timelineSidePadding), 0, int(timelineSidePadding), 0);
    m_content = new TimelineContentView();
    m_ruler = new MiniTimelineRulerTrack(editor, m_content);
    m_waveform = new WaveformImageView(*editor.waveformState(), m_content);
    m_main = new MiniTimelineMainTrack(editor, *m_dragPreview, m_content);
    m_captions = new MiniTimelineCaptionTrack(editor, m_content);
    m_zusatztitel = new MiniTimelineZusatztitelTrack(editor, *m_dragPreview, m_content);
    m_markers = new TimelineMarkerLines(editor, m_content);
    m_interaction = new TimelineInteractionView(editor, *m_dragPreview, m_content);
    // The stacking order is the title lane over the earlier lanes, the interaction layer over it,
    // and the marker lines on top.
    m_zusatztitel->raise();
    m_interaction->raise();
    m_markers->raise();
    m_scrollArea = new TimelineScrollArea(editor, m_content, m_timelineArea);
    m_scrollArea->setFixedHeight(int(timelineAreaHeight));
    areaLayout->addWidget(m_scrollArea);
    column->addWidget(m_timelineArea);

    // A child of the timeline area rather than of the scrolling content, so it stays in place
    // while the lanes scroll; placeOverlays positions it.
    m_notice = new LockedEditNotice(m_timelineArea);
    m_labelPicker = nullptr;

    m_content->onClick = [this](double x) { clickedAt(x); };
    m_content->onHover = [this](std::optional<double> x) {
        // The content view reports content x; the scroll offset is subtracted to give the viewport
        // x that hovered expects, and hovered adds it back.
        hovered(x ? std::optional<double>(*x - m_scrollArea->scrollOffset()) : std::nullopt);
    };
    m_content->onPinch = [this](double magnification) { pinchChanged(magnification); };
    m_ruler->onPlainClick = [this](double x) { clickedAt(x); };
    // Both layers share one hover handler, so hovering works over the content and over the
    // interaction layer alike.
    m_interaction->onHover = m_content->onHover;
    m_interaction->onPress = [this]() { closePopups(); };
    // The interaction view reports points in its own coordinates; adding interactionY converts
    // them to content coordinates.
    m_interaction->setPopupPosition = [this](QPointF p) { popupPosition = p + QPointF(0, interactionY); };
    m_captions->onCaptionClicked = [this](const QUuid& id, const QPointF& position) {
        captionPopupId = id;
        popupPosition = position;
        refreshPopups();
    };

    connect(m_scrollArea, &TimelineScrollArea::viewportWidthChanged, this, &MiniTimelineEditor::viewportWidthChanged);
    connect(&editor, &EditorState::changed, this, [this](EditorState::Field field) {
        using F = EditorState::Field;
        switch (field) {
        case F::clipDuration:
            // A new duration needs a new fit scale before the lanes are laid out again.
            m_editor.updateFitScale(viewportWidth());
            relayout();
            break;
        case F::fitPixelsPerSecond:
        case F::zoomScale:
        case F::viewportWidth:
            relayout();
            break;
        case F::lockedEditRejections:
            // Refusals made while off screen are not shown; appeared sets the baseline when the
            // pane returns.
            if (m_onScreen)
                m_notice->setRejectionCount(m_editor.lockedEditRejections());
            break;
        case F::showZtLabelPicker:
        case F::pendingZtStart:
        case F::pendingZtEnd:
            refreshLabelPicker();
            refreshKeyboard();
            break;
        case F::editingZusatztitelId:
        case F::showTitleQuickAdd:
        case F::showKeywordReplacePicker:
            refreshKeyboard();
            break;
        default:
            break;
        }
    });
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::sessionLoadGeneration)
            sessionLoadGenerationChanged();
    });
    // The label picker follows the viewport width and scrolling, since its position depends on
    // both.
    connect(m_scrollArea, &TimelineScrollArea::viewportWidthChanged, this, [this]() { refreshLabelPicker(); });
    connect(&editor, &EditorState::changed, this, [this](EditorState::Field field) {
        if (field == EditorState::Field::scrollTick)
            refreshLabelPicker();
    });

    m_keyboard->setCallbacks(keyboardCallbacks());
    m_popupHost = new MiniTimelinePopupHost(*this);
    // Lays out the lanes once so they have sizes before the first viewport width arrives.
    relayout();
}

MiniTimelineEditor::~MiniTimelineEditor()
{
    // The window keeps no filter pointing at this pane after it is gone.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    // The picker's parent is usually the window and not this pane, so it is deleted here
    // explicitly.
    delete m_labelPicker.data();
    // The active-editor slot is released only while the editor still exists, is still the active
    // one, and this pane is on screen.
    if (m_editorAlive && m_appState.activeEditor() == &m_editor && m_onScreen)
        m_appState.setActiveEditor(nullptr);
}

MiniTimelineZusatztitelLabelPicker* MiniTimelineEditor::labelPicker() const { return m_labelPicker.data(); }

// ---- Geometry ----------------------------------------------------------------------------------

double MiniTimelineEditor::pixelsPerSecond() const
{
    return TimelineGeometry::pixelsPerSecond(m_editor.fitPixelsPerSecond(), m_editor.zoomScale());
}

double MiniTimelineEditor::viewportWidth() const { return m_scrollArea->frameWidth(); }

double MiniTimelineEditor::contentWidth() const
{
    return TimelineGeometry::contentWidth(m_editor.clipDuration(), pixelsPerSecond(), viewportWidth());
}

void MiniTimelineEditor::viewportWidthChanged(double width)
{
    // The width is stored only when it changed; the fit scale and layout are refreshed either way.
    if (m_editor.viewportWidth() != width)
        m_editor.setViewportWidth(width);
    m_editor.updateFitScale(width);
    relayout();
}

void MiniTimelineEditor::relayout()
{
    const double pps = pixelsPerSecond();
    const double w = contentWidth();
    m_scrollArea->setContentSize(w, contentHeight);
    // Every lane gets the full content width.
    const int width = int(std::lround(w));
    m_ruler->setGeometry(0, int(rulerY), width, int(rulerHeight));
    m_zusatztitel->setGeometry(0, int(zusatztitelY), width, int(zusatztitelHeight));
    m_main->setGeometry(0, int(mainTrackY), width, int(mainTrackHeight));
    // The waveform spans only the clip itself: 10 s at 50 px per second gives 500 px, whatever the
    // content width.
    m_waveform->setGeometry(0, int(mainTrackY), int(std::lround(m_editor.clipDuration() * pps)), int(mainTrackHeight));
    m_captions->setGeometry(0, int(captionTrackY), width, int(captionTrackHeight));
    m_markers->setGeometry(0, 0, width, int(contentHeight));
    m_interaction->setGeometry(0, int(interactionY), width, int(interactionHeight));
    // The interaction view holds these metrics as plain fields, so they must be refreshed on each
    // relayout.
    m_interaction->pps = pps;
    m_interaction->ztLaneHeight = zusatztitelHeight;
    m_interaction->laneGap = laneGap;
    m_interaction->mainTrackHeight = mainTrackHeight;
    for (TimelineLane* lane : {static_cast<TimelineLane*>(m_ruler), static_cast<TimelineLane*>(m_zusatztitel),
                               static_cast<TimelineLane*>(m_main), static_cast<TimelineLane*>(m_captions)})
        lane->setPps(pps);
    m_markers->setPps(pps);
    refreshLabelPicker();
}

void MiniTimelineEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_keyboard->setGeometry(rect());
    // The keyboard view covers the whole pane and is lowered again, so it stays behind the other
    // children.
    m_keyboard->lower();
    placeOverlays();
}

void MiniTimelineEditor::placeOverlays()
{
    const QSize hint = m_notice->sizeHint();
    // Centred at the top of the timeline area: an area 800 wide and a hint 300 wide give x = 250.
    m_notice->setGeometry((m_timelineArea->width() - hint.width()) / 2, 0, hint.width(), hint.height());
    m_notice->raise();
    refreshLabelPicker();
}

// ---- Mouse -------------------------------------------------------------------------------------

void MiniTimelineEditor::clickedAt(double contentX)
{
    // Any click on the content closes the open popups before seeking.
    closePopups();
    const double t = secondsAt(contentX, pixelsPerSecond(), m_editor.clipDuration());
    // The skimmer is cleared before the seek, so after a click the editor reports no skim
    // position.
    if (m_editor.skimmerSeconds())
        m_editor.setSkimmerSeconds(std::nullopt);
    m_editor.seek(t);
}

void MiniTimelineEditor::hovered(std::optional<double> viewportX)
{
    // The pointer has left: cursor and hover are cleared and skimming ends.
    if (!viewportX) {
        m_editor.cursorViewportX.reset();
        m_editor.hoverSeconds.reset();
        m_editor.skimmerEnded();
        return;
    }
    m_editor.cursorViewportX = *viewportX;
    // Converts back to content x before turning the position into seconds.
    const double seconds = secondsAt(m_scrollArea->scrollOffset() + *viewportX, pixelsPerSecond(), m_editor.clipDuration());
    m_editor.hoverSeconds = seconds;
    const bool optionHeld = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    // While playing, or with skimming off and Alt not held, the skimmer gets no position; holding
    // Alt skims even with skimming off.
    if (m_editor.isPlaying() || (!optionHeld && !m_editor.isSkimmingEnabled()))
        m_editor.skimmerMoved(std::nullopt);
    else
        m_editor.skimmerMoved(seconds);
}

void MiniTimelineEditor::pinchChanged(double magnification)
{
    // Each call past a threshold applies one more zoom step of 1.25 or 0.8.
    if (magnification > pinchZoomIn)
        m_editor.zoom(1.25);
    else if (magnification < pinchZoomOut)
        m_editor.zoom(0.8);
}

void MiniTimelineEditor::closePopups()
{
    captionPopupId.reset();
    showAddKeywordPopup = false;
    m_editor.setShowKeywordPopover(false);
    KeywordChange::closeKeywordReplacePicker(m_editor);
    m_editor.setShowTitleQuickAdd(false);
    refreshPopups();
}

void MiniTimelineEditor::refreshPopups()
{
    if (m_popupHost)
        m_popupHost->refresh();
    refreshKeyboard();
}

bool MiniTimelineEditor::eventFilter(QObject* watched, QEvent* event)
{
    // A press anywhere in the timeline area closes the popups; the base result is returned, so the
    // press still reaches its target.
    if (watched == m_timelineArea && event->type() == QEvent::MouseButtonPress)
        closePopups();
    if (watched == m_timelineArea && event->type() == QEvent::Resize)
        placeOverlays();
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        syncFullScreenFromWindow();
    return QWidget::eventFilter(watched, event);
}

// ---- Full screen -------------------------------------------------------------------------------

void MiniTimelineEditor::toggleFullScreen()
{
    QWidget* top = window();
    // When the pane is its own window, only the flag and the icon toggle and no window state
    // changes.
    if (!top || top == this) {
        m_fullscreenMode = !m_fullscreenMode;
        m_fullScreenButton->setSymbol(fullScreenSymbol(m_fullscreenMode), 13);
        return;
    }
    if (top->isFullScreen())
        top->setWindowState(top->windowState() & ~Qt::WindowFullScreen);
    else
        top->setWindowState(top->windowState() | Qt::WindowFullScreen);
    // Updates the icon at once; the state-change event later syncs again and finds nothing to
    // change.
    syncFullScreenFromWindow();
}

void MiniTimelineEditor::syncFullScreenFromWindow()
{
    QWidget* top = window();
    const bool full = top && top != this && top->windowState().testFlag(Qt::WindowFullScreen);
    if (full == m_fullscreenMode)
        return;
    m_fullscreenMode = full;
    m_fullScreenButton->setSymbol(fullScreenSymbol(full), 13);
}

void MiniTimelineEditor::watchWindow()
{
    QWidget* top = window();
    // Does nothing when this window is already watched, or when the pane has no separate window.
    if (top == m_watchedWindow || top == this)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (top)
        top->installEventFilter(this);
    syncFullScreenFromWindow();
}

// ---- Lifecycle ---------------------------------------------------------------------------------

void MiniTimelineEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system and do not run appeared again;
    // m_onScreen also blocks a second run.
    if (!event->spontaneous() && !m_onScreen)
        appeared();
    // Runs on every show, since the top-level window may differ between shows.
    watchWindow();
}

void MiniTimelineEditor::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // When the editor is already destroyed, it is not paused or committed.
    if (!event->spontaneous() && m_onScreen && m_editorAlive)
        disappeared();
}

void MiniTimelineEditor::appeared()
{
    // Set first because refreshKeyboard at the end only works while on screen.
    m_onScreen = true;
    // Pane-local state starts afresh each time.
    captionPopupId.reset();
    popupPosition = QPointF();
    showAddKeywordPopup = false;
    addKeywordAtSeconds = 0;
    zusatztitelFocused = false;
    showInsertForm = false;
    insertAfterKeywordId.reset();
    insertNumberInput.clear();
    insertCharacter.clear();
    insertDialogue.clear();
    insertFieldFocused = false;

    // Clips from the current session generation are only refreshed from the canonical data;
    // otherwise, if a session is loaded, the editor is reset and loaded in full. With neither,
    // nothing is loaded.
    if (!m_editor.clips().isEmpty() && m_editor.loadedSessionGeneration == m_appState.sessionLoadGeneration()) {
        m_editor.reloadCurrentClipFromCanonical();
    } else if (m_appState.sessionLoaded()) {
        m_editor.resetForSessionLoad();
        loadEditorData();
    }
    // Recorded so sessionLoadGenerationChanged skips the generation just handled.
    m_seenSessionGeneration = m_appState.sessionLoadGeneration();
    m_appState.setActiveEditor(&m_editor);
    // Refusals counted before this point do not pop the notice.
    m_notice->setBaseline(m_editor.lockedEditRejections());
    // Runs the width path to refit the scale and lay out for the freshly loaded clip.
    viewportWidthChanged(viewportWidth());
    refreshKeyboard();
}

void MiniTimelineEditor::disappeared()
{
    m_onScreen = false;
    // Pauses and commits before releasing the active-editor slot and closing the sheets and
    // prompts tied to this pane.
    m_editor.pause(true);
    m_editor.commitCurrentClip();
    m_editor.invalidateTimers();
    m_appState.setActiveEditor(nullptr);
    m_appState.setShowExportSheet(false);
    m_appState.setShowAddKeywordSheet(false);
    m_editor.setShowZtConvertSheet(false);
    m_editor.setShowCustomSuffixPrompt(false);
    if (m_labelPicker)
        m_labelPicker->hide();
}

void MiniTimelineEditor::sessionLoadGenerationChanged()
{
    // Acts only while on screen and for a generation not yet handled; off screen, appeared does
    // the reload.
    if (!m_onScreen || m_appState.sessionLoadGeneration() == m_seenSessionGeneration)
        return;
    m_seenSessionGeneration = m_appState.sessionLoadGeneration();
    m_editor.resetForSessionLoad();
    loadEditorData();
    m_appState.setActiveEditor(&m_editor);
}

void MiniTimelineEditor::loadEditorData()
{
    // Loads from the event-direct result when that mode has one, else from the app state.
    if (m_appState.isEventDirectMode() && m_appState.eventDirectResult())
        m_editor.loadFromEventDirect(*m_appState.eventDirectResult(), m_appState.eventDirectCaptions(), &m_appState);
    else
        m_editor.loadFromAppState(&m_appState);
}

std::optional<QString> MiniTimelineEditor::applyCustomSuffix(const QString& suffix)
{
    const std::optional<QUuid> target = m_editor.customSuffixTargetKeywordId();
    if (!target)
        return std::nullopt;
    const QList<QUuid>& order = m_appState.keywordOrder();
    const qsizetype index = order.indexOf(*target);
    // Returns nothing when the target is not in the keyword order.
    if (index < 0)
        return std::nullopt;
    // One slot per id in the order; an id without a keyword gets an empty slot flagged false, so
    // indices still match the order.
    QList<KeywordNumbering::Slot> slotList;
    slotList.reserve(order.size());
    for (const QUuid& id : order) {
        const std::optional<DialogueKeyword> line = m_appState.keywordFor(id);
        if (line)
            slotList.append(KeywordNumbering::Slot(line->suffix, line->sceneNumber, true));
        else
            slotList.append(KeywordNumbering::Slot(QString(), std::nullopt, false));
    }
    // A collision returns the reason and leaves both the suffix and the prompt's target unchanged.
    if (const std::optional<qint64> n =
            KeywordNumbering::collidingNumberAfterSuffixing(slotList, index, suffix, m_appState.sceneStartNumbers()))
        return KeywordSuffix::duplicateReason(*n, suffix);
    // On success the prompt's target is cleared.
    m_appState.setKeywordSuffix(*target, suffix, true);
    m_editor.setCustomSuffixTargetKeywordId(std::nullopt);
    return std::nullopt;
}

// ---- Keyboard and popups -----------------------------------------------------------------------

bool MiniTimelineEditor::isTextEditing() const
{
    return showInsertForm || m_editor.editingZusatztitelId().has_value() || m_editor.showZtLabelPicker()
        || m_editor.showTitleQuickAdd() || m_editor.showKeywordReplacePicker();
}

void MiniTimelineEditor::refreshKeyboard()
{
    // Off screen the keyboard view is left as it is.
    if (m_onScreen)
        m_keyboard->update(keyboardCallbacks(), isTextEditing());
}

void MiniTimelineEditor::refreshLabelPicker()
{
    const bool show = m_editor.showZtLabelPicker();
    // When the picker is not wanted, it is hidden, deleted later rather than at once, and the
    // pointer cleared.
    if (!show) {
        if (m_labelPicker) {
            m_labelPicker->hide();
            m_labelPicker->deleteLater();
            m_labelPicker = nullptr;
        }
        return;
    }
    // The popup floats over the window, so that it may reach beyond the timeline area.
    QWidget* host = window() && window() != this ? window() : this;
    // Created once and then only moved on later calls.
    if (!m_labelPicker) {
        m_labelPicker = new MiniTimelineZusatztitelLabelPicker(m_editor, host);
        m_labelPicker->show();
        m_labelPicker->raise();
    }
    // The centre comes from the pending title's start and end, the scale and the scroll offset,
    // relative to the timeline area's origin, which is then mapped into the host.
    const QPointF center = labelPickerCenter(m_editor.pendingZtStart(), m_editor.pendingZtEnd(), pixelsPerSecond(),
                                             m_scrollArea->scrollOffset());
    // The host's rect is stored as windowContentBounds and handed to the picker as the bounds of
    // its placement.
    windowContentBounds = host->rect();
    m_labelPicker->place(QPointF(m_timelineArea->mapTo(host, QPoint(0, 0))) + center, QRectF(windowContentBounds));
}
