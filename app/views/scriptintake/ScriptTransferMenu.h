#pragma once
// The "Transfer Script" menu button: copy or export this session's script, paste or import one
// from another session into the import sheet. Failures show the "Script Transfer" alert.
#include "scriptintake/ScriptTransferActions.h"

#include <QPointer>
#include <QToolButton>
#include <functional>

class QMenu;
class QMessageBox;
class ScriptImportSheet;

class ScriptTransferMenu : public QToolButton {
    Q_OBJECT
public:
    // Picks a file: (save?, proposed name) -> path, empty when cancelled.
    using FileChooser = std::function<QString(bool save, const QString& proposedName)>;

    ScriptTransferMenu(AppState& appState, ScriptEditingSession& session, QWidget* parent = nullptr);

    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    void copyScript();
    void pasteScript();
    void exportScript();
    void importScript();

    QMenu* itemsMenu() const { return m_menu; }
    ScriptImportSheet* importSheet() const;
    QMessageBox* errorAlert() const;
    const std::optional<ScriptTransferDocument>& pendingImport() const { return m_pendingImport; }

private:
    QString sourceName() const;
    void present(const QString& message);
    void presentSheet(const ScriptTransferDocument& document);
    void refreshItems();

    QPointer<AppState> m_appState;
    ScriptTransferActions m_actions;
    FileChooser m_chooser;
    QMenu* m_menu = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_export = nullptr;
    QPointer<ScriptImportSheet> m_sheet;
    QPointer<QMessageBox> m_alert;
    std::optional<ScriptTransferDocument> m_pendingImport;
};
