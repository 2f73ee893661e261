/*
 * Builds the transport row of buttons, labels and pickers over one EditorState and keeps them in
 * step with it. Static helpers derive each displayed value (clip label, stacked count, zoom text,
 * picker contents) from plain inputs, and refresh feeds them the editor's data. Button handlers
 * run only while the editor, held through a QPointer, still exists. Editor changes, Done-group
 * changes in AppState and playhead clip-start changes call refresh, which rewrites every control;
 * playhead time changes update only the timecode label.
 */
#include "views/timeline/MiniTimelineTransportBar.h"

#include "CorvelButtonStyles.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "CorvelTypography.h"
#include "editor/EditorState.h"
#include "editor/editing/ClipNavigation.h"
#include "editor/editing/EditGate.h"
#include "model/AppState.h"
#include "model/event/EventTakeBuilder.h"
#include "shortcuts/ShortcutCenter.h"
#include "views/settings/KeyboardSettingsTab.h"
#include "views/timeline/TimelineStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace {

bool isLetterOrSpace(QChar c)
{
    // Marks count too, so combining accents go with their letters; any Unicode space separator and
    // tab also count.
    return c.isLetter() || c.isMark() || c.category() == QChar::Separator_Space || c == QLatin1Char('\t');
}

bool isJoiner(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_'); }

// Walks inward from both ends while drop holds; the second loop stops at a, so a string made only
// of dropped characters yields an empty result rather than crossing over.
QString trimmedBy(const QString& text, bool (*drop)(QChar))
{
    qsizetype a = 0;
    qsizetype b = text.size();
    while (a < b && drop(text[a]))
        ++a;
    while (b > a && drop(text[b - 1]))
        --b;
    return text.mid(a, b - a);
}

// Creates a label owned by parent, its text colour set through the palette's WindowText role.
QLabel* label(double size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFont(TimelineStyle::systemFont(size, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

void setLabelColor(QLabel* l, const QColor& color)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
}

// A 1 by 16 point vertical rule filled with translucent white, placed between view controls.
QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedSize(1, 16);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, TimelineStyle::white(0.15));
    line->setPalette(pal);
    return line;
}

// Tooltip texts for the three view toggles; setToggleLook picks the on or off text from the
// current state.
const QString skimOnTip = QStringLiteral(
    "Skimming ON — hovering the timeline previews the frame under the cursor (S). Click to turn off.");
const QString skimOffTip = QStringLiteral(
    "Skimming OFF — hovering the timeline no longer moves the picture (S). Click to turn on.");
const QString scrubOnTip = QStringLiteral(
    "Frame-step audio scrubbing ON — arrow-stepping plays a short blip of each frame. Click to silence stepping.");
const QString scrubOffTip = QStringLiteral(
    "Frame-step audio scrubbing OFF — arrow-stepping is silent. Click to hear a blip per frame.");
const QString continuousOnTip = QStringLiteral(
    "Continuous timeline scroll ON — the timeline follows the playhead every frame, like Final Cut Pro. Click to turn off.");
const QString continuousOffTip = QStringLiteral(
    "Continuous timeline scroll OFF — the timeline only jumps once the playhead nears the edge, like before. Click to turn on.");

}

// ---- Derived values ----------------------------------------------------------------------------------

QString MiniTimelineTransportBar::clipLabel(const QString& clipName)
{
    // Two passes so separators left after the letters also go: "Take_07_" loses "Take" and then
    // both underscores, giving "07". A name made only of letters and spaces trims to nothing and
    // is returned whole.
    const QString core = trimmedBy(trimmedBy(clipName, isLetterOrSpace), isJoiner);
    return core.isEmpty() ? clipName : core;
}

int MiniTimelineTransportBar::stackedClipCount(const QList<SyncClipData>& clips, int currentIndex, double fps)
{
    if (currentIndex < 0 || currentIndex >= clips.size())
        return 0;
    // fps is truncated to whole frames as the tolerance, so 29.97 gives 29; a non-finite or
    // non-positive fps gives 0, so only clips at exactly the same offset count. The current clip
    // always matches itself, so a valid index yields at least 1.
    const int64_t frames = std::isfinite(fps) && fps > 0 ? int64_t(fps) : 0;
    const int64_t offset = clips[currentIndex].clipOffset;
    return int(std::count_if(clips.begin(), clips.end(), [&](const SyncClipData& c) {
        const int64_t d = c.clipOffset - offset;
        // Example: offsets 0, 20 and 40 with the first clip current at 25 fps count 0 and 20,
        // giving 2.
        return (d < 0 ? -d : d) <= frames;
    }));
}

QString MiniTimelineTransportBar::zoomPercentText(double zoomScale)
{
    // The small epsilon keeps float error from truncating a whole percentage down: 0.29 * 100 is
    // 28.999999999999996 and would show 28%. Real fractions are still cut off, so 1.256 shows
    // 125%.
    return QStringLiteral("%1%").arg(qint64(std::trunc(zoomScale * 100 + 1e-9)));
}

MiniTimelineTransportBar::Pickers MiniTimelineTransportBar::pickers(const EditorState& editor)
{
    Pickers out;
    // Outside event-direct mode every list stays empty.
    if (!editor.isEventDirectMode)
        return out;
    const int index = editor.currentClipIndex();
    // An out-of-range index gives no clip, and the lookup then runs with an empty name.
    const SyncClipData* clip = index >= 0 && index < editor.clips().size() ? &editor.clips()[index] : nullptr;
    const EditorState::ResolvedEventClip resolved = editor.resolvedEventClip(clip ? clip->clipName : QString());
    if (resolved.eventClip && resolved.eventClip->clipType == EventClipInfo::ClipType::mcClip && resolved.group) {
        const EventClipGroup& group = *resolved.group;
        QList<ClipVariantPicker::Segment> cameras;
        for (qsizetype i = 0; i < group.cameras.size(); ++i) {
            const EventClipInfo& camera = group.cameras[i];
            // Only cameras whose names match the group's angles are offered. Each id is the
            // camera's position in group.cameras, not in the filtered list, and the camera
            // picker's onSelect passes it to switchCamera as an integer.
            if (!group.angles || !EventClipGroup::matchAngle(camera.clipName, *group.angles))
                continue;
            cameras.append(ClipVariantPicker::Segment {QString::number(i), EventTakeBuilder::angleLabel(camera, group, int(i)), true});
        }
        // A single matching camera gets no camera picker; the code then falls through to the
        // take's angle and variant pickers.
        if (cameras.size() > 1) {
            out.cameras = cameras;
            out.cameraSelected = QString::number(editor.activeCameraIndex());
            return out;
        }
    }
    const std::optional<EventTake> take = editor.currentEventTake();
    if (!take)
        return out;
    return takePickers(*take, editor.currentVariant(), clip ? clip->angleKey : QString());
}

MiniTimelineTransportBar::Pickers MiniTimelineTransportBar::takePickers(const EventTake& take, const QString& variant,
                                                                        const QString& angleKey)
{
    Pickers out;
    for (const EventTakeAngle& angle : take.angles)
        out.angles.append(ClipVariantPicker::Segment {angle.angleKey, angle.label, angle.clipNameByVariant.contains(variant)});
    out.angleSelected = angleKey;
    // A take with fewer than two variants leaves the variant list and selection empty.
    if (take.variants.size() >= 2) {
        for (const QString& v : take.variants)
            out.variants.append(ClipVariantPicker::Segment {v, v, true});
        out.variantSelected = variant;
    }
    return out;
}

// ---- The bar -----------------------------------------------------------------------------------------

MiniTimelineTransportBar::MiniTimelineTransportBar(AppState& appState, EditorState& editor, QWidget* parent)
    : QWidget(parent), m_appState(appState), m_editor(&editor)
{
    setAccessibleName(QStringLiteral("Transport"));
    setFixedHeight(int(barHeight));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, TimelineStyle::rgb(0.11, 0.11, 0.12));
    setPalette(pal);

    // Three groups (clip, transport, view) separated by equal stretches, so spare width is split
    // evenly on both sides of the transport group.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);

    // Clip group.
    auto* clips = new QHBoxLayout();
    clips->setSpacing(6);
    // The Done toggle's symbol and colour are set in refresh; its tooltip is fixed here.
    m_done = toggle([this]() {
        if (m_editor)
            EditGate::toggleCurrentGroupDone(*m_editor);
    });
    m_done->setAccessibleName(QStringLiteral("Mark clip group as done"));
    corvel::CorvelTooltip::install(m_done, QStringLiteral("Mark clip group as done"), std::nullopt, corvel::CorvelEdge::bottom);
    clips->addWidget(m_done);
    m_prev = tButton(QStringLiteral("chevron.left"), QStringLiteral("Previous clip"), [this]() { ClipNavigation::prevClip(*m_editor); });
    clips->addWidget(m_prev);
    m_clipLabel = label(12, QFont::Bold, TimelineStyle::white(), this);
    m_clipLabel->setAccessibleName(QStringLiteral("Clip"));
    clips->addWidget(m_clipLabel);
    m_stacked = label(10, QFont::Normal, TimelineStyle::rgb(1, 0.584, 0), this);
    m_stacked->setAccessibleName(QStringLiteral("Stacked Clips"));
    clips->addWidget(m_stacked);
    m_cameraPicker = new ClipVariantPicker(this);
    m_cameraPicker->setAccessibleName(QStringLiteral("Camera"));
    // Picker selections go straight to the editor; the camera id is the string index built in
    // pickers.
    m_cameraPicker->onSelect = [this](const QString& id) { m_editor->switchCamera(id.toInt()); };
    clips->addWidget(m_cameraPicker);
    m_anglePicker = new ClipVariantPicker(this);
    m_anglePicker->setAccessibleName(QStringLiteral("Angle"));
    m_anglePicker->onSelect = [this](const QString& id) { m_editor->switchAngle(id); };
    clips->addWidget(m_anglePicker);
    m_variantPicker = new ClipVariantPicker(this);
    m_variantPicker->setAccessibleName(QStringLiteral("Variant"));
    m_variantPicker->onSelect = [this](const QString& id) { m_editor->switchVariant(id); };
    clips->addWidget(m_variantPicker);
    m_counter = label(11, QFont::Normal, TimelineStyle::grey(), this);
    m_counter->setAccessibleName(QStringLiteral("Clip Counter"));
    clips->addWidget(m_counter);
    m_next = tButton(QStringLiteral("chevron.right"), QStringLiteral("Next clip"), [this]() { ClipNavigation::nextClip(*m_editor); });
    clips->addWidget(m_next);
    row->addLayout(clips);
    row->addStretch(1);

    // Transport group.
    auto* transport = new QHBoxLayout();
    transport->setSpacing(8);
    auto* keys = new QHBoxLayout();
    keys->setSpacing(4);
    // Frame steps pass the current scrubbing flag, so a step plays a blip only when scrubbing is
    // on.
    keys->addWidget(tButton(QStringLiteral("backward.frame.fill"), QStringLiteral("Step back 1 frame"),
                            [this]() { m_editor->stepBackward(m_editor->audioScrubbingEnabled()); }));
    keys->addWidget(tButton(QStringLiteral("backward.fill"), QStringLiteral("Shuttle reverse / faster (J)"),
                            [this]() { m_editor->shuttle(-1); }));
    m_play = tButton(QStringLiteral("play.fill"), QStringLiteral("Play/Pause (K / Space)"), [this]() { m_editor->togglePlay(); });
    keys->addWidget(m_play);
    keys->addWidget(tButton(QStringLiteral("forward.fill"), QStringLiteral("Shuttle forward / faster (L)"),
                            [this]() { m_editor->shuttle(1); }));
    keys->addWidget(tButton(QStringLiteral("forward.frame.fill"), QStringLiteral("Step forward 1 frame"),
                            [this]() { m_editor->stepForward(m_editor->audioScrubbingEnabled()); }));
    m_shuttle = label(10, QFont::DemiBold, TimelineStyle::grey(), this);
    // Replaces the font set by label with a monospaced one and fixes the width, so changing
    // shuttle text does not shift the controls beside it.
    m_shuttle->setFont(corvel::CorvelTypeface::mono(10, QFont::DemiBold).font());
    m_shuttle->setFixedWidth(48);
    m_shuttle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_shuttle->setAccessibleName(QStringLiteral("Shuttle"));
    keys->addWidget(m_shuttle);
    transport->addLayout(keys);
    m_timecode = label(16, QFont::Medium, TimelineStyle::white(), this);
    m_timecode->setAccessibleName(QStringLiteral("Timecode"));
    m_timecode->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    transport->addWidget(m_timecode);
    row->addLayout(transport);
    row->addStretch(1);

    // View group.
    auto* view = new QHBoxLayout();
    view->setSpacing(6);
    m_skim = toggle([this]() { m_editor->toggleSkimming(); });
    view->addWidget(m_skim);
    view->addWidget(divider(this));
    m_scrub = toggle([this]() { m_editor->setAudioScrubbingEnabled(!m_editor->audioScrubbingEnabled()); });
    view->addWidget(m_scrub);
    view->addWidget(divider(this));
    m_continuous = toggle([this]() { m_editor->setIsContinuousScrollEnabled(!m_editor->isContinuousScrollEnabled()); });
    view->addWidget(m_continuous);
    view->addWidget(divider(this));
    // Zoom steps of 0.8 and 1.25 are reciprocal, so one step out and one step in return to the
    // same scale.
    view->addWidget(tButton(QStringLiteral("minus.magnifyingglass"), QStringLiteral("Zoom out"), [this]() { m_editor->zoom(0.8); }));
    m_zoom = label(11, QFont::Normal, TimelineStyle::grey(), this);
    m_zoom->setFixedWidth(35);
    m_zoom->setAlignment(Qt::AlignCenter);
    m_zoom->setAccessibleName(QStringLiteral("Zoom"));
    view->addWidget(m_zoom);
    view->addWidget(tButton(QStringLiteral("plus.magnifyingglass"), QStringLiteral("Zoom in"), [this]() { m_editor->zoom(1.25); }));
    view->addWidget(tButton(QStringLiteral("arrow.left.and.right.righttriangle.left.righttriangle.right"),
                            QStringLiteral("Zoom to fit"), [this]() {
                                // Zoom to fit resets the scale to 1 and scrolls back to the start.
                                m_editor->setZoomScale(1.0);
                                m_editor->scrollTo(0);
                            }));
    view->addWidget(divider(this));
    view->addWidget(tButton(QStringLiteral("questionmark.circle"), QStringLiteral("Keyboard & mouse shortcuts"),
                            [this]() { showShortcuts(); }));
    row->addLayout(view);

    // Any editor field change rebuilds the whole row.
    connect(&editor, &EditorState::changed, this, [this](EditorState::Field) { refresh(); });
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::completedClipGroups)
            refresh();
    });
    // Playhead time changes touch only the timecode label, not a full refresh.
    connect(editor.playhead(), &PlayheadState::secondsChanged, this, [this]() {
        if (m_editor)
            m_timecode->setText(m_editor->playhead()->absoluteTimecode());
    });
    connect(editor.playhead(), &PlayheadState::clipStartFramesChanged, this, [this]() { refresh(); });
    // Fills every control once before the first signal arrives.
    refresh();
}

corvel::CorvelStyledButton* MiniTimelineTransportBar::tButton(const QString& symbol, const QString& tooltip,
                                                              std::function<void()> action)
{
    // Each button gets its own style object.
    auto* button = new corvel::CorvelStyledButton(std::make_shared<corvel::CorvelPlainButtonStyle>(), QString(), this);
    button->setSymbol(symbol, 13);
    button->setForeground(TimelineStyle::white(0.8));
    // The tooltip doubles as the accessible name, which is the key that button() searches by.
    button->setAccessibleName(tooltip);
    // Buttons never take keyboard focus when clicked.
    button->setFocusPolicy(Qt::NoFocus);
    corvel::CorvelTooltip::install(button, tooltip, std::nullopt, corvel::CorvelEdge::bottom);
    // The action runs only while the editor still exists, since m_editor is a QPointer.
    connect(button, &QAbstractButton::clicked, this, [this, action]() {
        if (m_editor)
            action();
    });
    return button;
}

// Unlike tButton, sets no symbol, tooltip or accessible name; refresh supplies those through
// setToggleLook or directly.
corvel::CorvelStyledButton* MiniTimelineTransportBar::toggle(std::function<void()> action)
{
    auto* button = new corvel::CorvelStyledButton(std::make_shared<corvel::CorvelPlainButtonStyle>(), QString(), this);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QAbstractButton::clicked, this, [this, action]() {
        if (m_editor)
            action();
    });
    return button;
}

void MiniTimelineTransportBar::setToggleLook(corvel::CorvelStyledButton* button, bool on, const QString& onSymbol,
                                             const QString& offSymbol, const QString& onTip, const QString& offTip)
{
    button->setSymbol(on ? onSymbol : offSymbol, 13);
    button->setForeground(on ? TimelineStyle::accent() : TimelineStyle::white(0.5));
    const QString tip = on ? onTip : offTip;
    // The accessible description records the last tip installed, so the tooltip is reinstalled
    // only when the state flips, not on every refresh.
    if (button->accessibleDescription() != tip) {
        button->setAccessibleDescription(tip);
        corvel::CorvelTooltip::install(button, tip, std::nullopt, corvel::CorvelEdge::bottom);
    }
}

// Searches all descendant styled buttons and returns the first whose accessible name matches, or
// null when none does.
corvel::CorvelStyledButton* MiniTimelineTransportBar::button(const QString& accessibleName) const
{
    for (auto* b : findChildren<corvel::CorvelStyledButton*>()) {
        if (b->accessibleName() == accessibleName)
            return b;
    }
    return nullptr;
}

void MiniTimelineTransportBar::showShortcuts()
{
    // While a popover is still open it is raised instead of a second being made; WA_DeleteOnClose
    // deletes it on close and the QPointer then reads null, so the next call builds a new one.
    if (m_popover) {
        m_popover->raise();
        return;
    }
    auto* popover = new QFrame(this, Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setAccessibleName(QStringLiteral("Keyboard & mouse shortcuts"));
    popover->resize(420, 480);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new KeyboardSettingsTab(ShortcutCenter::shared(), popover));
    QWidget* anchor = button(QStringLiteral("Keyboard & mouse shortcuts"));
    const QPoint below = anchor ? anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height())) : mapToGlobal(QPoint());
    // Shifts left by 210, half the 420 width, to centre the popover under the help button and 4
    // points below it; without that button it opens at the bar's top-left.
    popover->move(below.x() - 210, below.y() + 4);
    m_popover = popover;
    popover->show();
}

void MiniTimelineTransportBar::refresh()
{
    // Does nothing once the editor is gone.
    if (!m_editor)
        return;
    EditorState& ed = *m_editor;
    const int index = ed.currentClipIndex();
    const int count = int(ed.clipNames().size());

    const bool done = EditGate::isCurrentGroupDone(ed);
    m_done->setSymbol(done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("checkmark.circle"), 14);
    m_done->setForeground(done ? TimelineStyle::green() : TimelineStyle::grey(0.6));
    m_prev->setEnabled(previousEnabled(index));
    // Index 0 of 5 disables previous and index 4 of 5 disables next; with no clips both are off.
    m_next->setEnabled(nextEnabled(index, count));

    // The label and stacked count hide when the index is outside the clip list.
    const bool hasLabel = index >= 0 && index < count;
    m_clipLabel->setVisible(hasLabel);
    m_clipLabel->setText(hasLabel ? clipLabel(ed.clipNames()[index]) : QString());
    const int stacked = hasLabel ? stackedClipCount(ed.clips(), index, ed.fps()) : 0;
    // Shown only when at least one other clip shares the position; the text is set even while
    // hidden.
    m_stacked->setVisible(hasLabel && stacked >= 2);
    m_stacked->setText(QStringLiteral("(%1)").arg(stacked));
    // Shows index + 1 over the count, so index 2 of 5 gives 3/5 and an index of -1 gives 0/5.
    m_counter->setText(counterText(index, count));

    const Pickers p = pickers(ed);
    // Every picker is reset on each refresh, including with empty lists.
    m_cameraPicker->setSegments(p.cameras, p.cameraSelected);
    m_anglePicker->setSegments(p.angles, p.angleSelected);
    m_variantPicker->setSegments(p.variants, p.variantSelected);

    m_play->setSymbol(ed.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), 13);
    m_shuttle->setText(ed.jklLabel());
    // The shuttle label turns grey only when it reads STOP.
    setLabelColor(m_shuttle, shuttleLabelIsGrey(ed.jklLabel()) ? TimelineStyle::grey() : TimelineStyle::white(0.9));
    m_timecode->setText(ed.playhead()->absoluteTimecode());

    setToggleLook(m_skim, ed.isSkimmingEnabled(), QStringLiteral("cursorarrow.motionlines"), QStringLiteral("cursorarrow"),
                  skimOnTip, skimOffTip);
    // toggle() sets no accessible name, so these names, which button() looks up, are assigned here
    // on each refresh.
    m_skim->setAccessibleName(QStringLiteral("Skimming"));
    setToggleLook(m_scrub, ed.audioScrubbingEnabled(), QStringLiteral("waveform.circle.fill"),
                  QStringLiteral("waveform.circle"), scrubOnTip, scrubOffTip);
    m_scrub->setAccessibleName(QStringLiteral("Frame-Step Audio Scrubbing"));
    setToggleLook(m_continuous, ed.isContinuousScrollEnabled(), QStringLiteral("arrow.left.and.right.circle.fill"),
                  QStringLiteral("arrow.left.and.right.circle"), continuousOnTip, continuousOffTip);
    m_continuous->setAccessibleName(QStringLiteral("Continuous Scroll"));
    m_zoom->setText(zoomPercentText(ed.zoomScale()));
}
