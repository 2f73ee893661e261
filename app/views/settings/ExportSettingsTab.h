#pragma once
// The "Export" tab: the folder that receives a copy of every exported FCPXML (with or without a
// timestamp in its name) and the keyword export defaults the export sheet starts from.
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class QCheckBox;
class QLineEdit;
class QAbstractButton;
class UserDefaults;

class ExportSettingsTab : public QWidget {
    Q_OBJECT
public:
    // The folder panel: the chosen folder's path, or none when cancelled.
    using FolderPanel = std::function<std::optional<QString>(QWidget* parent)>;

    ExportSettingsTab(AppState& state, UserDefaults& defaults, QWidget* parent = nullptr);

    // Asks for a folder and stores its path under "defaultExportPath"; a cancel changes nothing.
    void chooseExportFolder();
    void setFolderPanel(FolderPanel panel) { m_folderPanel = std::move(panel); }

    QLineEdit* pathField() const { return m_path; }
    QAbstractButton* chooseButton() const { return m_choose; }
    QCheckBox* timestampToggle() const { return m_timestamp; }
    QCheckBox* includeZusatztitelToggle() const { return m_zusatztitel; }
    QCheckBox* includeActionCutToggle() const { return m_actionCut; }
    QCheckBox* markRejectedToggle() const { return m_markRejected; }
    QLineEdit* startHandleField() const { return m_startHandle; }
    QLineEdit* endHandleField() const { return m_endHandle; }

private:
    QLineEdit* handleField(const QString& name, std::function<int()> read, std::function<void(int)> write, int field);

    AppState& m_state;
    UserDefaults& m_defaults;
    FolderPanel m_folderPanel;
    QLineEdit* m_path;
    QAbstractButton* m_choose;
    QCheckBox* m_timestamp;
    QCheckBox* m_zusatztitel;
    QCheckBox* m_actionCut;
    QCheckBox* m_markRejected;
    QLineEdit* m_startHandle;
    QLineEdit* m_endHandle;
};
