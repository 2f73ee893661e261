#pragma once
// The clip navigator beside the timeline editor: one row per take (or, for a take shown as its
// camera angles, a block of angle rows), the Done progress counter, jumping to a take, marking a
// take Done and dissolving or combining a multicam take. Up and Down step row by row while the
// pointer is over it.
#include "model/ClipGroup.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

class AppState;
class EditorState;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// One entry of the list: a take's row, or a dissolved take with its angle rows.
struct SidebarBlock {
    enum class Kind { take, dissolved };
    Kind kind = Kind::take;
    ClipGroup group;          // take
    QString takeId;           // dissolved
    QString takeLabel;        // dissolved
    QList<ClipGroup> angles;  // dissolved

    // The group's row key for a take, the take's id for a dissolved take.
    QString id() const { return kind == Kind::take ? group.rowID() : takeId; }
    bool operator==(const SidebarBlock&) const = default;
};

class ClipNavigatorSidebar : public QWidget {
    Q_OBJECT
public:
    // ---- Pure parts --------------------------------------------------------------------------------
    static QList<SidebarBlock> sidebarBlocks(const QList<ClipGroup>& groups);
    // Done takes and all takes (distinct ids, so a dissolved take counts once).
    struct Progress {
        int done = 0;
        int total = 0;
        bool operator==(const Progress&) const = default;
    };
    static Progress progress(const QList<ClipGroup>& groups, const QSet<QString>& doneTakes);
    static QString progressText(const Progress& p) { return QStringLiteral("%1/%2").arg(p.done).arg(p.total); }
    // A row is current when one of its clips is the current clip.
    static bool isCurrentGroup(const ClipGroup& group, int currentClipIndex);

    ClipNavigatorSidebar(AppState& appState, EditorState& editor, QWidget* parent = nullptr);
    ~ClipNavigatorSidebar() override;

    const QList<ClipGroup>& cachedGroups() const { return m_cachedGroups; }
    QList<SidebarBlock> sidebarBlocks() const { return sidebarBlocks(m_cachedGroups); }
    bool isTakeDone(const QString& id) const;
    void toggleTakeDone(const QString& id);
    void selectAdjacentGroup(int offset);
    void selectClip(int index);
    void toggleDissolved(const QString& id);
    QString counterText() const;
    // The row widget of a row key, for tests and scrolling.
    QWidget* rowWidget(const QString& rowID) const;

protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void rebuildGroups();
    void rebuildRows();
    void refreshLook();
    void followCurrentClip();
    QWidget* makeRow(const ClipGroup& group, QWidget* parent);
    QWidget* makeDissolvedBlock(const SidebarBlock& block, QWidget* parent);

    AppState& m_appState;
    QPointer<EditorState> m_editor;
    QList<ClipGroup> m_cachedGroups;
    QLabel* m_counter = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QHash<QString, QWidget*> m_rows;
};
