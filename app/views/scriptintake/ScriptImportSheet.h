#pragma once
// The import sheet of a script transfer: where the document came from, one tick per scene with
// what importing it adds or replaces, the scenes left untouched, the lines that cannot travel,
// and a summary; "Import" (Return) hands the ticked scenes on, "Cancel" (Escape) nothing.
#include "sessions/ScriptTransfer.h"

#include <QDialog>
#include <QSet>
#include <functional>
#include <optional>

class AppState;
class QCheckBox;
class QLabel;
class QPushButton;

class ScriptImportSheet : public QDialog {
    Q_OBJECT
public:
    ScriptImportSheet(const AppState& appState, const ScriptTransferDocument& document,
                      std::function<void(const QSet<QString>&)> onImport, std::function<void()> onCancel,
                      QWidget* parent = nullptr);

    const QSet<QString>& selected() const { return m_selected; }
    const std::optional<ScriptTransfer::ImportPlan>& plan() const { return m_plan; }
    QList<QCheckBox*> sceneBoxes() const { return m_boxes; }
    QString summaryText() const;
    QPushButton* importButton() const { return m_import; }
    QPushButton* cancelButton() const { return m_cancel; }

    void reject() override;

private:
    void refresh();

    ScriptTransferDocument m_document;
    std::function<void(const QSet<QString>&)> m_onImport;
    std::function<void()> m_onCancel;
    std::optional<ScriptTransfer::ImportPlan> m_plan;
    QSet<QString> m_selected;
    QList<QCheckBox*> m_boxes;
    QLabel* m_summary = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_finished = false;
};
