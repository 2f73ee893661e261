#pragma once
// The list of match results, one row per result in the given order: status dot, the line's
// number, character and dialogue, the match count when two or more, and the best similarity.
// Single selection, bound to the screen's selected result; each row's context menu offers
// "Re-Match This Line". Rows are painted by a delegate, so long lists show at once.
#include "model/MatchResult.h"

#include <QListView>
#include <functional>
#include <optional>

class AppState;
class QMenu;

class MatchResultsList : public QListView {
    Q_OBJECT
public:
    // What a row shows, derived afresh from the result and the line store.
    struct RowValues {
        QColor statusColor;
        qint64 number = 0;
        QString character;
        QString dialogue;
        std::optional<QString> countBadge; // "3x" from two matches
        QString score;                     // "87%", or "--" without matches
        QColor scoreColor;
    };
    static RowValues rowValues(const MatchResult& result, const AppState& appState);

    explicit MatchResultsList(AppState& appState, QWidget* parent = nullptr);

    void setResults(const QList<MatchResult>& results);
    const QList<MatchResult>& results() const;
    // Shows the id as selected (none clears) without reporting it back.
    void setSelectedId(const std::optional<QUuid>& id);
    std::optional<QUuid> selectedId() const;
    // Called with the id the user selected, or none when the selection was cleared.
    void setOnSelect(std::function<void(const std::optional<QUuid>&)> onSelect) { m_onSelect = std::move(onSelect); }

    // The row's context menu (built on demand; the caller owns it).
    QMenu* contextMenuForRow(int row);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    AppState& m_state;
    std::function<void(const std::optional<QUuid>&)> m_onSelect;
    bool m_settingSelection = false;
};
