#pragma once
// A lane of the timeline editor: a band of the scrolled content as wide as the content, drawn
// from the editor model at a scale in points per second. It redraws when the editor changes, and
// lists what it shows (blocks, titles, captions) to accessibility clients as children named by
// their labels.
#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

class EditorState;

class TimelineLane : public QWidget {
    Q_OBJECT
public:
    // One thing a lane shows, in lane coordinates.
    struct AccessibleItem {
        QString name;
        QRectF rect;
        QAccessible::Role role = QAccessible::StaticText;
        bool selected = false;
    };

    TimelineLane(EditorState& editor, double height, QWidget* parent = nullptr);

    EditorState& editor() const { return m_editor; }
    double pps() const { return m_pps; }
    void setPps(double pps);
    double laneHeight() const { return m_height; }
    // The timeline's scroll offset in points, 0 while there is no scroll view.
    double scrollOffset() const;
    // False once the editor is gone (the window tears the editor down before its views).
    bool editorAlive() const { return !m_editorAlive.isNull(); }

    // What the lane shows, for accessibility clients and tests; empty by default.
    virtual QList<AccessibleItem> accessibleItems() const { return {}; }

    // Makes Qt's accessibility ask the lanes for their items (done once, by every lane).
    static void installAccessibility();

protected:
    virtual void ppsChanged() {}

private:
    EditorState& m_editor;
    QPointer<EditorState> m_editorAlive;
    double m_pps = 1;
    double m_height;
};
