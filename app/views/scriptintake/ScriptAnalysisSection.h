#pragma once
// The content of the "Script vs. Audio" card: the analyse button, the spinner while the
// analysis runs, or the result's counts with the lines not heard and the improvisations below
// them. Shown, it starts one analysis after half a second when none is stored or running.
#include <QPointer>
#include <QWidget>

class AppState;
class QVBoxLayout;
class ScriptParsingScreen;

class ScriptAnalysisSection : public QWidget {
    Q_OBJECT
public:
    enum class Face { idle, analysing, result };

    ScriptAnalysisSection(AppState& appState, ScriptParsingScreen& screen, QWidget* parent = nullptr);
    Face face() const { return m_face; }
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<AppState> m_appState;
    QPointer<ScriptParsingScreen> m_screen;
    QVBoxLayout* m_stack = nullptr;
    Face m_face = Face::idle;
};
