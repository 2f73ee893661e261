#pragma once
// The sheet in which the user sees and manages the export diagnostics: where they are stored,
// how many exports and bytes the folder holds, which captures exist, moving the folder, opening
// it in the file manager, clearing it, and sending the captured files as a diagnostics ticket.
// Built on DiagnosticsSheetModel; the folder panel and the file manager can be replaced (tests).
#include "feedback/DiagnosticsSheetModel.h"

#include <QDialog>
#include <functional>
#include <optional>

class FeedbackRetryQueue;
class QLabel;
class QPushButton;
class QWidget;

class DiagnosticsView : public QDialog {
    Q_OBJECT
public:
    using ChooseFolder = std::function<std::optional<QString>(QWidget* parent)>;
    using RevealFolder = std::function<void(const QString& folder)>;

    explicit DiagnosticsView(QWidget* parent = nullptr, FeedbackRetryQueue* queue = nullptr);

    void setFolderChooser(ChooseFolder chooser) { m_chooseFolder = std::move(chooser); }
    void setFolderRevealer(RevealFolder reveal) { m_reveal = std::move(reveal); }

    void refreshDiagnosticsStats();
    void chooseDiagnosticsFolder();
    void useDefaultFolder();
    void showDiagnosticsFolderInFinder();
    void clearDiagnostics();
    void sendDiagnosticsTicket();

    const DiagnosticsSheetModel::Stats& stats() const { return m_stats; }
    QString ticketStatus() const { return m_ticketStatus; }
    // The three capture rows: their labels and whether each is ticked.
    QList<std::pair<QString, bool>> captureRows() const;

    QLabel* locationLabel() const { return m_location; }
    QLabel* statsLabel() const { return m_statsLabel; }
    QLabel* introLabel() const { return m_intro; }
    QLabel* sendNoteLabel() const { return m_sendNote; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* useDefaultButton() const { return m_useDefault; }
    QPushButton* chooseFolderButton() const { return m_chooseFolderButton; }
    QPushButton* showInFinderButton() const { return m_showInFinder; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* sendButton() const { return m_send; }

private:
    void refreshView();

    FeedbackRetryQueue* m_queue = nullptr;
    ChooseFolder m_chooseFolder;
    RevealFolder m_reveal;
    DiagnosticsSheetModel::Stats m_stats;
    QString m_ticketStatus;
    bool m_sending = false;

    QList<QLabel*> m_rowIcons;
    QList<QLabel*> m_rowLabels;
    QLabel* m_intro = nullptr;
    QLabel* m_location = nullptr;
    QLabel* m_statsLabel = nullptr;
    QLabel* m_sendNote = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_useDefault = nullptr;
    QPushButton* m_chooseFolderButton = nullptr;
    QPushButton* m_showInFinder = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_send = nullptr;
};
