#pragma once
// The additional-title lane: the current clip's titles as labelled blocks, the live result of a
// title drag, the rubber band of a title being drawn, the part of a marquee reaching into the
// lane, the snap line, a marked in point and a hint on an empty lane. While a title's label is
// being renamed its block holds a text field: Return takes the text as typed (one undo step when
// it changes the label), Escape keeps the old label. Everything else only draws.
#include "model/ZusatztitelBlockData.h"
#include "views/timeline/TimelineLane.h"

#include <QPointer>
#include <optional>

class DragPreviewState;
class QLineEdit;

class MiniTimelineZusatztitelTrack : public TimelineLane {
    Q_OBJECT
public:
    static constexpr int focusDelayMs = 100;
    static QString hintLine1() { return QStringLiteral("← Drag to add Additional Titles →"); }
    static QString hintLine2() { return QStringLiteral("Click and drag horizontally to create a title region"); }

    MiniTimelineZusatztitelTrack(EditorState& editor, DragPreviewState& preview, QWidget* parent = nullptr);

    // The titles drawn: the preview's while a drag runs, else the editor's.
    QList<ZusatztitelBlockData> renderZusatztitel() const;
    QRectF titleRect(double startSeconds, double endSeconds) const;

    // The rename field while a title is renamed, else null.
    QLineEdit* renameField() const;
    // Return in the field; Escape in the field.
    void commitRename();
    void cancelRename();

    QList<AccessibleItem> accessibleItems() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void ppsChanged() override { placeRenameField(); }

private:
    void editingChanged();
    void placeRenameField();

    QPointer<DragPreviewState> m_preview;
    QLineEdit* m_field = nullptr;
    std::optional<QUuid> m_editingId;
};
