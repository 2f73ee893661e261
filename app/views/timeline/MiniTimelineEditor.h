#pragma once
// The timeline editor pane of the keywords phase: the video area, the transport row with the
// full-screen button, and the timeline area with its scrolling lanes (ruler, additional-title
// lane, main lane, caption lane), the playhead, skim and armed-edge lines, the title label picker
// and the locked-edit notice. It is the one home of the timeline geometry, loads the editor when
// it comes on screen (and after another session was loaded), commits and pauses it when it
// leaves, and connects the keyboard view's commands to the editor's operations.
//
// The pane keeps only view state: the popup anchor and flags, the insert form shared by the
// keyword popup and the change overlay, and the full-screen flag.
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QUuid>
#include <QWidget>
#include <optional>

class AppState;
class DragPreviewState;
class EditorState;
class LockedEditNotice;
class MiniTimelineCaptionTrack;
class MiniTimelineMainTrack;
class MiniTimelinePopupHost;
class MiniTimelineRulerTrack;
class MiniTimelineTransportBar;
class MiniTimelineVideoArea;
class MiniTimelineZusatztitelLabelPicker;
class MiniTimelineZusatztitelTrack;
class QNativeGestureEvent;
class SessionManager;
class TimelineContentView;
class TimelineInteractionView;
class TimelineKeyboardView;
class TimelineMarkerLines;
class TimelineScrollArea;
class WaveformImageView;
namespace corvel {
class CorvelStyledButton;
}
struct TimelineKeyboardCallbacks;

class MiniTimelineEditor : public QWidget {
    Q_OBJECT
public:
    // sessions: where the save command writes (SessionManager::shared() when null).
    MiniTimelineEditor(AppState& appState, EditorState& editor, QWidget* parent = nullptr,
                       SessionManager* sessions = nullptr);
    ~MiniTimelineEditor() override;

    EditorState& editor() const { return m_editor; }
    DragPreviewState& dragPreview() const { return *m_dragPreview; }

    // ---- Geometry ------------------------------------------------------------------------------
    double pixelsPerSecond() const;
    double contentWidth() const;
    double viewportWidth() const;
    TimelineScrollArea* scrollArea() const { return m_scrollArea; }
    MiniTimelineVideoArea* videoArea() const { return m_videoArea; }
    MiniTimelineTransportBar* transportBar() const { return m_transportBar; }
    TimelineContentView* content() const { return m_content; }
    QWidget* timelineArea() const { return m_timelineArea; }
    MiniTimelineRulerTrack* ruler() const { return m_ruler; }
    MiniTimelineZusatztitelTrack* zusatztitelTrack() const { return m_zusatztitel; }
    MiniTimelineMainTrack* mainTrack() const { return m_main; }
    MiniTimelineCaptionTrack* captionTrack() const { return m_captions; }
    TimelineMarkerLines* markerLines() const { return m_markers; }
    // The mouse layer over the title lane and the main lane.
    TimelineInteractionView* interactionView() const { return m_interaction; }
    WaveformImageView* waveformView() const { return m_waveform; }
    LockedEditNotice* lockedEditNotice() const { return m_notice; }
    TimelineKeyboardView* keyboardView() const { return m_keyboard; }
    // The title label picker while it shows, else null.
    MiniTimelineZusatztitelLabelPicker* labelPicker() const;
    corvel::CorvelStyledButton* fullScreenButton() const { return m_fullScreenButton; }

    // ---- Pane state ----------------------------------------------------------------------------
    std::optional<QUuid> captionPopupId;
    QPointF popupPosition;
    bool showAddKeywordPopup = false;
    double addKeywordAtSeconds = 0;
    bool zusatztitelFocused = false;
    bool showInsertForm = false;
    std::optional<QUuid> insertAfterKeywordId;
    QString insertNumberInput;
    QString insertCharacter;
    QString insertDialogue;
    bool insertFieldFocused = false;
    QRect windowContentBounds;
    bool fullscreenMode() const { return m_fullscreenMode; }
    // The full-screen button: leaves full screen when the window is in it, else enters it.
    void toggleFullScreen();

    // ---- Operations ----------------------------------------------------------------------------
    void loadEditorData();
    // Applies a validated suffix to the suffix prompt's target line: none on success or when
    // there is nothing to apply, else the reason it was refused.
    std::optional<QString> applyCustomSuffix(const QString& suffix);
    // A single click on the lane content at a content x: seeks there (the skimmer gives way).
    void clickedAt(double contentX);
    // The mouse over the lanes at a viewport x, or gone (none).
    void hovered(std::optional<double> viewportX);
    // Closes the keyword popup, change overlay, replace picker and title quick-add.
    void closePopups();
    // The popups and sheets over the pane, and their entry points.
    MiniTimelinePopupHost* popupHost() const { return m_popupHost; }
    // Shows or hides the popups after a change of the pane's popup state.
    void refreshPopups();
    // A pinch: its magnification since it began.
    void pinchChanged(double magnification);

    // The five conditions under which the keyboard view leaves the focus to a text field.
    bool isTextEditing() const;
    // The 42 commands of the keyboard view, connected to the editor.
    TimelineKeyboardCallbacks keyboardCallbacks();

    // Text of the status line after the save command failed.
    static QString saveFailedMessage() { return QStringLiteral("Session could not be saved — see the log for details"); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appeared();
    void disappeared();
    void sessionLoadGenerationChanged();
    void viewportWidthChanged(double width);
    void relayout();
    void refreshKeyboard();
    void refreshLabelPicker();
    void placeOverlays();
    void watchWindow();
    void syncFullScreenFromWindow();

    AppState& m_appState;
    EditorState& m_editor;
    // The window may tear the editor down before its views.
    QPointer<EditorState> m_editorAlive;
    SessionManager* m_sessions;
    DragPreviewState* m_dragPreview = nullptr;

    MiniTimelineVideoArea* m_videoArea = nullptr;
    MiniTimelineTransportBar* m_transportBar = nullptr;
    QWidget* m_transportRow = nullptr;
    corvel::CorvelStyledButton* m_fullScreenButton = nullptr;
    QWidget* m_timelineArea = nullptr;
    TimelineScrollArea* m_scrollArea = nullptr;
    TimelineContentView* m_content = nullptr;
    MiniTimelineRulerTrack* m_ruler = nullptr;
    MiniTimelineZusatztitelTrack* m_zusatztitel = nullptr;
    MiniTimelineMainTrack* m_main = nullptr;
    MiniTimelineCaptionTrack* m_captions = nullptr;
    WaveformImageView* m_waveform = nullptr;
    TimelineMarkerLines* m_markers = nullptr;
    TimelineInteractionView* m_interaction = nullptr;
    LockedEditNotice* m_notice = nullptr;
    TimelineKeyboardView* m_keyboard = nullptr;
    QPointer<MiniTimelineZusatztitelLabelPicker> m_labelPicker;
    MiniTimelinePopupHost* m_popupHost = nullptr;

    bool m_onScreen = false;
    bool m_fullscreenMode = false;
    qint64 m_seenSessionGeneration = -1;
    QPointer<QWidget> m_watchedWindow;
};
