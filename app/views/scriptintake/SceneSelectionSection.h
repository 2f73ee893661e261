#pragma once
// The content of the "Scene Selection" card: "Review Clips", the chips of the scenes found in
// the material ("All" first), the chips of scenes added by hand, the add-scene menu and the
// selection summary. Rebuilt from the application state whenever the scenes change.
#include <QPointer>
#include <QWidget>

class AppState;
class QComboBox;
class QLabel;
class QVBoxLayout;
class ScriptParsingScreen;
namespace corvel { class CorvelChip; }

class SceneSelectionSection : public QWidget {
    Q_OBJECT
public:
    SceneSelectionSection(AppState& appState, ScriptParsingScreen& screen, QWidget* parent = nullptr);

    QList<corvel::CorvelChip*> detectedChips() const { return m_detectedChips; }
    QList<corvel::CorvelChip*> manualChips() const { return m_manualChips; }
    corvel::CorvelChip* allChip() const { return m_allChip; }
    QComboBox* addScenePicker() const { return m_picker; }
    QString summaryText() const;
    void refresh();

private:
    void pressAll();

    QPointer<AppState> m_appState;
    QPointer<ScriptParsingScreen> m_screen;
    QVBoxLayout* m_stack = nullptr;
    QList<corvel::CorvelChip*> m_detectedChips;
    QList<corvel::CorvelChip*> m_manualChips;
    corvel::CorvelChip* m_allChip = nullptr;
    QComboBox* m_picker = nullptr;
    QLabel* m_summary = nullptr;
};
