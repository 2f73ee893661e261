#pragma once
// The horizontally scrolling view of the timeline lanes. It is the editor model's scroll view:
// the model scrolls it and reads its offset, and every change of the offset (the user's or the
// model's) counts once in the model's scrollTick. While the user scrolls by hand (scroller drag,
// wheel or touchpad) the model stops following the playhead: X11 reports no start and end of a
// scroll gesture, so the wheel's gesture ends after a quiet spell.
#include "editor/TimelineScrollView.h"

#include <QPointer>
#include <QScrollArea>
#include <QTimer>

class EditorState;

class TimelineScrollArea : public QScrollArea, public TimelineScrollView {
    Q_OBJECT
public:
    // How long after the last wheel event a wheel gesture counts as ended.
    static constexpr int wheelQuietMs = 250;

    TimelineScrollArea(EditorState& editor, QWidget* content, QWidget* parent = nullptr);
    ~TimelineScrollArea() override;

    // TimelineScrollView
    bool hasDocumentView() const override { return widget() != nullptr; }
    double documentWidth() const override;
    void setDocumentWidth(double width) override;
    double frameWidth() const override;
    double scrollOffset() const override;
    void scrollToOffset(double offset) override;

    // Sets the document size (only a change of more than half a point counts).
    void setContentSize(double width, double height);

    // The start and end of a user's scroll gesture.
    void liveScrollWillStart();
    void liveScrollDidEnd();
    bool isLiveScrolling() const { return m_liveScrolling; }

signals:
    void viewportWidthChanged(double width);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    EditorState& m_editor;
    // The editor may go first when the window tears down.
    QPointer<EditorState> m_editorAlive;
    bool m_liveScrolling = false;
    bool m_sliderHeld = false;
    QTimer m_wheelQuiet;
};
