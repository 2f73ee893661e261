#pragma once
// The scene check: every clip of the imported event with its scene, whether the screenplay has
// that scene and whether it is selected, with an "Add" button per missing selection and a field
// to add any scene by hand. Redrawn from the application state whenever the scenes change.
#include <QPointer>
#include <QWidget>
#include <functional>

class AppState;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class SceneClipChecklistSheet : public QWidget {
    Q_OBJECT
public:
    SceneClipChecklistSheet(AppState& appState, std::function<void(const QString&)> onToggleScene,
                            QWidget* parent = nullptr);

    QLineEdit* manualField() const { return m_field; }
    QAbstractButton* manualAddButton() const { return m_add; }
    QString headerCountText() const;
    QStringList warningTexts() const;
    // Per row: its name, its detail and its trailing column ("Selected", "Add" or empty).
    QList<QStringList> rowTexts() const;
    QList<QAbstractButton*> rowAddButtons() const { return m_rowButtons; }
    void addManualScene();
    void refresh();

private:
    QPointer<AppState> m_appState;
    std::function<void(const QString&)> m_onToggleScene;
    QLabel* m_count = nullptr;
    QVBoxLayout* m_body = nullptr;
    QLineEdit* m_field = nullptr;
    QAbstractButton* m_add = nullptr;
    QStringList m_warnings;
    QList<QStringList> m_rows;
    QList<QAbstractButton*> m_rowButtons;
};
