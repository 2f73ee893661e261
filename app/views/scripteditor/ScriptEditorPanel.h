#pragma once
// The frame of the script block editor: banners (parsing, and staged work dropped by a re-parse
// or a renumbering), the scene tab bar, the list of the open scene (or an empty state), and an
// action bar with "Discard" and "Apply". It keeps its editing session in step with the
// application's script lines and hosts the starting-number and number-override prompts, which
// write straight into the application state and then re-base the session.
#include "scripteditor/ScriptEditingSession.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class BlockEditorView;
class EditorFocus;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class ReopeningPrompt;
class SceneTabBar;

class ScriptEditorPanel : public QWidget {
    Q_OBJECT
public:
    explicit ScriptEditorPanel(AppState& appState, QWidget* parent = nullptr);
    ~ScriptEditorPanel() override;

    // Host settings, set before the panel is shown.
    void setSingleScene(const std::optional<QString>& scene);
    void setOnApplied(std::function<void(const ScriptEditingSession::ApplyOutcome&)> callback) { m_onApplied = std::move(callback); }
    void setOnDiscard(std::function<void()> callback) { m_onDiscard = std::move(callback); }
    void setExternalSession(ScriptEditingSession* session);

    ScriptEditingSession& session() const;
    EditorFocus& focus() const { return *m_focus; }
    BlockEditorView* list() const { return m_list; }
    SceneTabBar* tabBar() const { return m_tabBar; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* discardButton() const { return m_discard; }
    QPushButton* emptyStateAddLineButton() const { return m_emptyAddLine; }
    ReopeningPrompt* startNumberPrompt() const { return m_startPrompt; }
    ReopeningPrompt* numberOverridePrompt() const { return m_overridePrompt; }
    bool isShowingReparseNotice() const { return m_showReparseNotice; }
    QString reparseNoticeText() const;
    bool isShowingParsingBanner() const;
    // The conflict alert, while it is open.
    QWidget* conflictAlert() const { return m_conflictAlert; }

    // The action bar's work.
    void discard();
    void apply();
    // The empty state's "Add Line".
    void addFirstLine();
    // The prompts' action buttons.
    void commitStartNumber();
    void commitNumberOverride();
    // Brings the session in step with the application's lines (also run on every change of them).
    void syncToLiveScript(const QList<DialogueKeyword>& lines);

    // The banner's text after a re-parse, and after a renumbering that dropped staged work.
    static QString reparseNotice();
    static QString renumberNotice();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void beginSession();
    void pinSingleScene();
    void connectSession();
    void showEditingArea();
    void refreshBanners();
    void showNotice(const QString& text);
    void scheduleSync();

    QPointer<AppState> m_appState;
    std::optional<QString> m_singleScene;
    std::function<void(const ScriptEditingSession::ApplyOutcome&)> m_onApplied;
    std::function<void()> m_onDiscard;
    QPointer<ScriptEditingSession> m_externalSession;
    ScriptEditingSession* m_ownedSession;
    EditorFocus* m_focus;
    QList<QMetaObject::Connection> m_sessionConnections;

    QWidget* m_parsingBanner = nullptr;
    QLabel* m_parsingText = nullptr;
    QWidget* m_noticeBanner = nullptr;
    QLabel* m_noticeText = nullptr;
    SceneTabBar* m_tabBar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_area = nullptr;
    BlockEditorView* m_list = nullptr;
    QWidget* m_placeholder = nullptr;
    QPushButton* m_emptyAddLine = nullptr;
    QPushButton* m_discard = nullptr;
    QPushButton* m_apply = nullptr;
    ReopeningPrompt* m_startPrompt = nullptr;
    ReopeningPrompt* m_overridePrompt = nullptr;
    QPointer<QWidget> m_conflictAlert;

    bool m_appeared = false;
    bool m_showReparseNotice = false;
    bool m_syncScheduled = false;
    QString m_noticeBody;
    std::optional<QString> m_listScene;
};
