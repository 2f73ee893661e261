#pragma once
// A read-only overview of the running window beside the work area: phase, counts, engine,
// event-direct state, media, scenes, session and whether the program is busy. Every value is
// read live from the state and the session store; the panel keeps none of its own. Its close
// button asks the window to hide it.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class QScrollArea;
class QVBoxLayout;

namespace corvel {
class CorvelFloatingPanel;
}

class DiagnosticsPanel : public QWidget {
    Q_OBJECT
public:
    // One row of the panel, in display order.
    struct Row {
        enum class Kind { section, value, count, divider, status };
        Kind kind = Kind::value;
        QString label;        // section title, row label or status text
        QString value;        // value rows
        qint64 count = 0;     // count rows
        QColor dotColor;      // status rows
        bool glow = false;    // status rows
        QString badge;        // status rows: pill text, empty for none
        bool operator==(const Row&) const = default;
    };

    DiagnosticsPanel(AppState& appState, std::function<void()> onClose, QWidget* parent = nullptr);

    // The rows for a state and the current session, in order; conditional rows left out.
    static QList<Row> rows(const AppState& appState, const std::optional<QUuid>& currentSessionId);
    // The rows as plain lines ("Label: value", "Label: 3", "== Section", "---", "● text [badge]").
    static QStringList describe(const QList<Row>& rows);

    corvel::CorvelFloatingPanel* panel() const { return m_panel; }
    const QList<Row>& shownRows() const { return m_shown; }

public slots:
    void refresh();

private:
    QPointer<AppState> m_state;
    corvel::CorvelFloatingPanel* m_panel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<Row> m_shown;
};
