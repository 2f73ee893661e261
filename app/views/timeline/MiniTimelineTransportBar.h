#pragma once
// The row of controls between the video area and the timeline: the clip controls (Done toggle,
// previous and next clip, clip label and stacked count, camera or angle and variant pickers,
// clip counter), the transport (frame steps, J/K/L shuttle, play and pause, the shuttle label,
// the source timecode) and the view controls (skimming, frame-step audio scrubbing, continuous
// scroll, zoom, shortcut help). Every control reads the editor and calls one of its operations or
// flips one of its flags.
#include "views/timeline/ClipVariantPicker.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class AppState;
class EditorState;
class QLabel;
struct EventTake;
struct SyncClipData;
namespace corvel {
class CorvelStyledButton;
}

class MiniTimelineTransportBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double barHeight = 36;

    // ---- Derived values (pure) -----------------------------------------------------------------
    // Letters, marks and spaces off both ends, then spaces, hyphens and underscores; the whole
    // name when nothing is left ("Scene 12-3" → "12-3").
    static QString clipLabel(const QString& clipName);
    // Clips whose sequence offset lies within fps (truncated) frames of the current clip's,
    // the current one included; 0 when the index is outside the list.
    static int stackedClipCount(const QList<SyncClipData>& clips, int currentIndex, double fps);
    static QString zoomPercentText(double zoomScale);
    static QString counterText(int currentIndex, int clipCount) { return QStringLiteral("%1/%2").arg(currentIndex + 1).arg(clipCount); }
    static bool previousEnabled(int currentIndex) { return currentIndex >= 1; }
    static bool nextEnabled(int currentIndex, int clipCount) { return currentIndex < clipCount - 1; }
    static bool shuttleLabelIsGrey(const QString& jklLabel) { return jklLabel == QLatin1String("STOP"); }

    // What the picker slot shows in event-direct mode: a camera picker, or the take's angle and
    // variant pickers, or nothing.
    struct Pickers {
        QList<ClipVariantPicker::Segment> cameras;
        QString cameraSelected;
        QList<ClipVariantPicker::Segment> angles;
        QString angleSelected;
        QList<ClipVariantPicker::Segment> variants;
        QString variantSelected;
        bool operator==(const Pickers&) const = default;
    };
    static Pickers pickers(const EditorState& editor);
    // The angle and variant pickers of a take in a variant, with the current clip's angle.
    static Pickers takePickers(const EventTake& take, const QString& variant, const QString& angleKey);

    MiniTimelineTransportBar(AppState& appState, EditorState& editor, QWidget* parent = nullptr);

    // The controls, for the window and its tests.
    corvel::CorvelStyledButton* button(const QString& accessibleName) const;
    QLabel* clipLabelView() const { return m_clipLabel; }
    QLabel* stackedCountView() const { return m_stacked; }
    QLabel* counterView() const { return m_counter; }
    QLabel* shuttleLabelView() const { return m_shuttle; }
    QLabel* timecodeView() const { return m_timecode; }
    QLabel* zoomView() const { return m_zoom; }
    ClipVariantPicker* cameraPicker() const { return m_cameraPicker; }
    ClipVariantPicker* anglePicker() const { return m_anglePicker; }
    ClipVariantPicker* variantPicker() const { return m_variantPicker; }
    QWidget* shortcutsPopover() const { return m_popover.data(); }
    void showShortcuts();

    void refresh();

private:
    corvel::CorvelStyledButton* tButton(const QString& symbol, const QString& tooltip, std::function<void()> action);
    corvel::CorvelStyledButton* toggle(std::function<void()> action);
    void setToggleLook(corvel::CorvelStyledButton* button, bool on, const QString& onSymbol, const QString& offSymbol,
                       const QString& onTip, const QString& offTip);

    AppState& m_appState;
    QPointer<EditorState> m_editor;
    corvel::CorvelStyledButton* m_done = nullptr;
    corvel::CorvelStyledButton* m_prev = nullptr;
    corvel::CorvelStyledButton* m_next = nullptr;
    corvel::CorvelStyledButton* m_play = nullptr;
    corvel::CorvelStyledButton* m_skim = nullptr;
    corvel::CorvelStyledButton* m_scrub = nullptr;
    corvel::CorvelStyledButton* m_continuous = nullptr;
    QLabel* m_clipLabel = nullptr;
    QLabel* m_stacked = nullptr;
    QLabel* m_counter = nullptr;
    QLabel* m_shuttle = nullptr;
    QLabel* m_timecode = nullptr;
    QLabel* m_zoom = nullptr;
    ClipVariantPicker* m_cameraPicker = nullptr;
    ClipVariantPicker* m_anglePicker = nullptr;
    ClipVariantPicker* m_variantPicker = nullptr;
    QPointer<QWidget> m_popover;
};
