#pragma once
// The "Shortcuts" tab: the 47 rebindable timeline actions by category with their keys, a filter,
// recording a new key (with a confirmation when the key is taken or belongs to the mini-timeline),
// clearing a key, resetting all keys, export and import as a JSON file, and the fixed reference of
// mouse and modifier gestures. Every change goes to the shared registry, which saves it.
#include "shortcuts/RebindAdvisor.h"
#include "shortcuts/ShortcutCenter.h"

#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class GlassSection;
class KeyRecorder;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class KeyboardSettingsTab : public QWidget {
    Q_OBJECT
public:
    // A file panel: the chosen path, or none when cancelled.
    using SavePanel = std::function<std::optional<QString>(QWidget* parent, const QString& proposedName)>;
    using OpenPanel = std::function<std::optional<QString>(QWidget* parent)>;

    struct ResultAlert {
        QString title;
        QString message;
    };

    explicit KeyboardSettingsTab(ShortcutCenter& center, QWidget* parent = nullptr);
    ~KeyboardSettingsTab() override;

    QList<ShortcutAction> filteredActions() const;
    void handleCaptured(const Shortcut& shortcut, ShortcutAction action);
    void exportBindings();
    void importBindings();
    void setSavePanel(SavePanel panel) { m_savePanel = std::move(panel); }
    void setOpenPanel(OpenPanel panel) { m_openPanel = std::move(panel); }

    // View state and pieces, for the window and its tests.
    QLineEdit* searchField() const { return m_search; }
    std::optional<ShortcutAction> recordingAction() const;
    KeyRecorder* recorder() const { return m_recorder; }
    QAbstractButton* keyButton(ShortcutAction action) const;
    QAbstractButton* clearButton(ShortcutAction action) const;
    // The titles of the category sections shown and their row counts.
    QList<QPair<QString, int>> shownSections() const;
    int gestureRowCount() const;
    QWidget* gesturesSection() const { return m_gestures; }
    QAbstractButton* exportButton() const { return m_export; }
    QAbstractButton* importButton() const { return m_import; }
    QAbstractButton* resetButton() const { return m_reset; }
    const std::optional<PendingRebind>& pendingRebind() const { return m_pendingRebind; }
    const std::optional<ResultAlert>& resultAlert() const { return m_resultAlert; }
    // The alert on screen (confirmation, reset question or result), if any.
    QMessageBox* activeAlert() const { return m_alert.data(); }

private:
    void rebuildSections();
    void refreshRows();
    QWidget* actionRow(ShortcutAction action);
    QWidget* buildGesturesSection();
    QWidget* buildMaintenanceSection();
    void showPendingRebind();
    void showResetConfirm();
    void showResult(const QString& title, const QString& message);
    void presentAlert(QMessageBox* alert);

    ShortcutCenter& m_center;
    KeyRecorder* m_recorder;
    QLineEdit* m_search;
    QVBoxLayout* m_sectionsLayout;
    QList<QWidget*> m_sections;
    QMap<ShortcutAction, QAbstractButton*> m_keyButtons;
    QMap<ShortcutAction, QAbstractButton*> m_clearButtons;
    QWidget* m_gestures = nullptr;
    int m_gestureRows = 0;
    QAbstractButton* m_export = nullptr;
    QAbstractButton* m_import = nullptr;
    QAbstractButton* m_reset = nullptr;
    std::optional<PendingRebind> m_pendingRebind;
    std::optional<ResultAlert> m_resultAlert;
    QPointer<QMessageBox> m_alert;
    SavePanel m_savePanel;
    OpenPanel m_openPanel;
};
