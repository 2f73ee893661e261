/*
 * Hosts the block editor for one editing session and ties it to the application state. From top to
 * bottom, the panel stacks a parsing banner, a notice banner and the scene tab bar. Below those
 * are a scroll area, holding a BlockEditorView for the shown scene or an empty placeholder, and
 * the Discard and Apply buttons. It works on its own ScriptEditingSession unless
 * setExternalSession gives it another, and session() picks between them. Keyword changes in
 * AppState schedule a deferred comparison with the live script, which restarts or rebases the
 * session. The document's prompt flags drive two ReopeningPrompts whose commits set a scene's
 * starting number or a line's number override.
 */
#include "views/scripteditor/ScriptEditorPanel.h"

#include "CorvelColor.h"
#include "model/keywords/KeywordNumbering.h"
#include "scripteditor/ScriptEditorPrompts.h"
#include "views/scripteditor/BlockEditorView.h"
#include "views/scripteditor/EditorFocus.h"
#include "views/scripteditor/PromptDialog.h"
#include "views/scripteditor/SceneTabBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// autoFillBackground is needed for the tinted Window colour of the palette to be painted.
QWidget* banner(QWidget* parent, const QColor& tint)
{
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, tint);
    w->setPalette(p);
    return w;
}

QFont smallFont(int size)
{
    QFont f;
    f.setPixelSize(size);
    return f;
}

}

ScriptEditorPanel::ScriptEditorPanel(AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(&appState)
    , m_ownedSession(new ScriptEditingSession(this))
    , m_focus(new EditorFocus(this))
{
    setAccessibleName(QStringLiteral("Script editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Parsing banner.
    m_parsingBanner = banner(this, corvel::withOpacity(corvel::Color::corvelAccent(), 0.1));
    auto* parsing = new QHBoxLayout(m_parsingBanner);
    parsing->setContentsMargins(10, 6, 10, 6);
    parsing->setSpacing(8);
    auto* spinner = new QProgressBar(m_parsingBanner);
    // A 0..0 range makes QProgressBar show a busy indicator instead of progress.
    spinner->setRange(0, 0);
    spinner->setFixedSize(16, 16);
    spinner->setTextVisible(false);
    spinner->setAccessibleName(QStringLiteral("Parsing"));
    m_parsingText = new QLabel(m_parsingBanner);
    m_parsingText->setFont(smallFont(12));
    m_parsingText->setStyleSheet(QStringLiteral("color: %1;").arg(corvel::Color::corvelTextSecondary().name(QColor::HexArgb)));
    parsing->addWidget(spinner);
    parsing->addWidget(m_parsingText);
    parsing->addStretch();
    column->addWidget(m_parsingBanner);

    // Notice banner: staged work that found nowhere to go.
    m_noticeBanner = banner(this, QColor::fromRgbF(1.0f, 0.58f, 0.0f, 0.14f));
    auto* notice = new QHBoxLayout(m_noticeBanner);
    notice->setContentsMargins(10, 6, 10, 6);
    notice->setSpacing(8);
    auto* warning = new QLabel(QStringLiteral("⚠"), m_noticeBanner);
    warning->setFont(smallFont(12));
    warning->setStyleSheet(QStringLiteral("color: orange;"));
    m_noticeText = new QLabel(m_noticeBanner);
    m_noticeText->setFont(smallFont(12));
    m_noticeText->setWordWrap(true);
    auto* dismiss = new QToolButton(m_noticeBanner);
    dismiss->setText(QStringLiteral("✕"));
    dismiss->setAutoRaise(true);
    dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    dismiss->setFont(smallFont(10));
    // Dismissing only hides the banner; m_noticeBody stays until the next showNotice.
    connect(dismiss, &QToolButton::clicked, this, [this]() {
        m_showReparseNotice = false;
        refreshBanners();
    });
    notice->addWidget(warning, 0, Qt::AlignTop);
    notice->addWidget(m_noticeText, 1);
    notice->addSpacing(8);
    notice->addWidget(dismiss, 0, Qt::AlignTop);
    column->addWidget(m_noticeBanner);

    // The bar holds a reference to this session's store; setExternalSession replaces the bar for
    // that reason.
    m_tabBar = new SceneTabBar(session().store(), this);
    column->addWidget(m_tabBar);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area = new QWidget;
    auto* area = new QVBoxLayout(m_area);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    // The placeholder takes the area's stretch; a list, when shown, is inserted above it at index
    // 0.
    m_placeholder = new QWidget(m_area);
    m_placeholder->setMinimumHeight(200);
    auto* empty = new QVBoxLayout(m_placeholder);
    empty->addStretch();
    auto* title = new QLabel(QStringLiteral("No script lines"), m_placeholder);
    QFont bold = smallFont(15);
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    auto* description = new QLabel(QStringLiteral("Parse a script above, or start typing directly."), m_placeholder);
    description->setAlignment(Qt::AlignCenter);
    description->setStyleSheet(QStringLiteral("color: %1;").arg(corvel::Color::corvelTextSecondary().name(QColor::HexArgb)));
    m_emptyAddLine = new QPushButton(QStringLiteral("Add Line"), m_placeholder);
    connect(m_emptyAddLine, &QPushButton::clicked, this, &ScriptEditorPanel::addFirstLine);
    empty->addWidget(title);
    empty->addWidget(description);
    empty->addWidget(m_emptyAddLine, 0, Qt::AlignHCenter);
    empty->addStretch();
    area->addWidget(m_placeholder, 1);
    m_scroll->setWidget(m_area);
    column->addWidget(m_scroll, 1);

    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(corvel::Color::corvelDivider().name(QColor::HexArgb)));
    column->addWidget(rule);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(10, 10, 10, 10);
    m_discard = new QPushButton(QStringLiteral("Discard"), this);
    m_discard->setFlat(true);
    m_discard->setAutoDefault(false);
    m_discard->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; padding: 4px 8px; }")
                                 .arg(corvel::Color::corvelTextSecondary().name(QColor::HexArgb)));
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setAutoDefault(false);
    m_apply->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 5px; padding: 4px 14px; }")
                               .arg(corvel::Color::corvelAccent().name()));
    connect(m_discard, &QPushButton::clicked, this, &ScriptEditorPanel::discard);
    connect(m_apply, &QPushButton::clicked, this, &ScriptEditorPanel::apply);
    actions->addWidget(m_discard);
    actions->addStretch();
    actions->addWidget(m_apply);
    column->addLayout(actions);

    // The start prompt's flag lives in the document. Cancelling clears the prompt's text and
    // refusal and drops the target scene, so the next opening starts clean.
    m_startPrompt = new ReopeningPrompt({ScriptEditorPrompts::startNumberTitle(), QStringLiteral("Starting number"),
                                         QStringLiteral("Apply"), []() { return ScriptEditorPrompts::startNumberHelp(); }},
                                        this);
    m_startPrompt->isPresented = [this]() { return session().store().showStartNumberPrompt(); };
    m_startPrompt->setPresented = [this](bool on) { session().store().setShowStartNumberPrompt(on); };
    m_startPrompt->onCancel = [this]() {
        m_startPrompt->reset();
        session().store().setStartNumberTargetScene(std::nullopt);
    };
    m_startPrompt->onCommit = [this]() { commitStartNumber(); };

    // Same cycle for the line number override, with its own flag and target line id.
    m_overridePrompt = new ReopeningPrompt({ScriptEditorPrompts::overrideTitle(), QStringLiteral("Number"),
                                            QStringLiteral("Override"), []() { return ScriptEditorPrompts::overrideHelp(); }},
                                           this);
    m_overridePrompt->isPresented = [this]() { return session().store().showNumberOverridePrompt(); };
    m_overridePrompt->setPresented = [this](bool on) { session().store().setShowNumberOverridePrompt(on); };
    m_overridePrompt->onCancel = [this]() {
        m_overridePrompt->reset();
        session().store().setNumberOverrideTargetId(std::nullopt);
    };
    m_overridePrompt->onCommit = [this]() { commitNumberOverride(); };
    // A fresh opening shows the line's current override, so it can be changed or cleared.
    m_overridePrompt->willPresent = [this]() {
        // A reopening after a refusal keeps the empty field instead of refilling it with the
        // current override.
        if (m_overridePrompt->rejection)
            return;
        const std::optional<QUuid> target = session().store().numberOverrideTargetId();
        const std::optional<DialogueKeyword> line = target ? session().store().line(*target) : std::nullopt;
        // With no target, no such line or no override, the field opens empty.
        m_overridePrompt->text = line && line->numberOverride ? QString::number(*line->numberOverride) : QString();
    };

    // Only keyword contents and order lead to a sync; processing state and status text only
    // refresh the banners; other fields are ignored.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        if (field == F::keywordStore || field == F::keywordOrder)
            scheduleSync();
        else if (field == F::isProcessing || field == F::statusMessage)
            refreshBanners();
    });
    connectSession();
    showEditingArea();
    refreshBanners();
}

ScriptEditorPanel::~ScriptEditorPanel() = default;

ScriptEditingSession& ScriptEditorPanel::session() const
{
    // An external session wins while set; the owned one stays alive as the fallback for a null
    // external session.
    return m_externalSession ? *m_externalSession : *m_ownedSession;
}

// A single scene suppresses the tab bar and is written into the document as the only selected and
// the active scene. Passing nullopt shows the bar again but leaves the document's selection as it
// is.
void ScriptEditorPanel::setSingleScene(const std::optional<QString>& scene)
{
    m_singleScene = scene;
    m_tabBar->setSuppressed(scene.has_value());
    pinSingleScene();
    showEditingArea();
}

void ScriptEditorPanel::setExternalSession(ScriptEditingSession* session)
{
    m_externalSession = session;
    // The tab bar and the list read the session's document.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The new bar goes into the same slot, between the notice banner and the scroll area.
    const int at = column->indexOf(m_tabBar);
    delete m_tabBar;
    m_tabBar = new SceneTabBar(this->session().store(), this);
    column->insertWidget(at, m_tabBar);
    m_tabBar->setSuppressed(m_singleScene.has_value());
    // The list is bound to the old store, so it is dropped. The reset m_listScene makes
    // showEditingArea build a new one even for the same scene.
    delete m_list;
    m_list = nullptr;
    m_listScene.reset();
    connectSession();
    showEditingArea();
}

void ScriptEditorPanel::connectSession()
{
    // Connections to the previous store are cut, so only the current document drives the list and
    // the prompts.
    for (const QMetaObject::Connection& c : std::as_const(m_sessionConnections))
        disconnect(c);
    m_sessionConnections.clear();
    m_sessionConnections << connect(&session().store(), &ScriptDocumentStore::changed, this,
                                    [this](ScriptDocumentStore::Member member) {
                                        using M = ScriptDocumentStore::Member;
                                        // Only the active scene and the two prompt flags matter
                                        // here; the tab bar follows its own members.
                                        if (member == M::activeScene)
                                            showEditingArea();
                                        else if (member == M::showStartNumberPrompt)
                                            m_startPrompt->sync();
                                        else if (member == M::showNumberOverridePrompt)
                                            m_overridePrompt->sync();
                                    });
}

void ScriptEditorPanel::showEditingArea()
{
    // A pinned single scene takes precedence over the document's active scene.
    const std::optional<QString> scene = m_singleScene ? m_singleScene : session().store().activeScene();
    // A list already showing the same scene is kept, together with its state.
    if (m_list && scene == m_listScene)
        return;
    if (m_list) {
        m_list->hide();
        // The old list is hidden at once and deleted once control returns to the event loop.
        m_list->deleteLater();
        m_list = nullptr;
    }
    m_listScene = scene;
    if (scene) {
        // The scene is the list's identity: a new scene gets a fresh list.
        m_list = new BlockEditorView(session().store(), *m_focus, *scene, m_area);
        static_cast<QVBoxLayout*>(m_area->layout())->insertWidget(0, m_list, 1);
        m_list->show();
    }
    // The placeholder shows only when no scene is to be shown.
    m_placeholder->setVisible(!scene);
}

void ScriptEditorPanel::refreshBanners()
{
    // A missing app state counts as not processing.
    const bool processing = m_appState && m_appState->isProcessing();
    m_parsingBanner->setVisible(processing);
    if (processing) {
        const QString status = m_appState->statusMessage();
        // An empty status falls back to the default parsing text.
        m_parsingText->setText(status.isEmpty() ? QStringLiteral("Parsing script…") : status);
    }
    m_noticeText->setText(m_noticeBody);
    // The notice text is refreshed even while hidden; only m_showReparseNotice decides visibility.
    m_noticeBanner->setVisible(m_showReparseNotice);
    // Everything but the banners is disabled while the application is processing.
    for (QWidget* w : {static_cast<QWidget*>(m_tabBar), static_cast<QWidget*>(m_scroll),
                       static_cast<QWidget*>(m_discard), static_cast<QWidget*>(m_apply)})
        w->setEnabled(!processing);
}

bool ScriptEditorPanel::isShowingParsingBanner() const
{
    // isHidden rather than isVisible, so the answer does not depend on whether the panel itself is
    // on screen.
    return !m_parsingBanner->isHidden();
}

QString ScriptEditorPanel::reparseNoticeText() const
{
    return m_noticeBody;
}

QString ScriptEditorPanel::reparseNotice()
{
    return QStringLiteral("The script was re-parsed. Your unapplied edits were carried over where their lines still "
                          "exist — the rest had nowhere left to go and are gone.");
}

QString ScriptEditorPanel::renumberNotice()
{
    return QStringLiteral("The script was renumbered. Your unapplied edits were carried over where their lines still "
                          "exist — the rest had nowhere left to go and are gone.");
}

void ScriptEditorPanel::showNotice(const QString& text)
{
    m_noticeBody = text;
    m_showReparseNotice = true;
    refreshBanners();
}

// ---- Session synchronisation -------------------------------------------------------------------

void ScriptEditorPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs once, on first show. If the session already has staged edits they are reconciled with
    // the live keywords; otherwise the session starts fresh.
    if (m_appeared || !m_appState)
        return;
    m_appeared = true;
    if (session().hasStagedEdits())
        syncToLiveScript(m_appState->keywords());
    else
        beginSession();
}

void ScriptEditorPanel::scheduleSync()
{
    // The lines change in several steps within one operation: look once it is over.
    if (!m_appeared || m_syncScheduled)
        return;
    // Several AppState changes in one operation collapse into one sync. Before the first show
    // nothing is scheduled, because showEvent catches up then.
    m_syncScheduled = true;
    QTimer::singleShot(0, this, [this]() {
        m_syncScheduled = false;
        // The keywords are read when the timer fires, not when the sync was scheduled.
        if (m_appState)
            syncToLiveScript(m_appState->keywords());
    });
}

void ScriptEditorPanel::beginSession()
{
    if (!m_appState)
        return;
    // A restarted document is re-pinned to the single scene, if there is one.
    session().begin(*m_appState);
    pinSingleScene();
}

void ScriptEditorPanel::pinSingleScene()
{
    if (!m_singleScene)
        return;
    session().store().setSelectedScenes({*m_singleScene});
    session().store().setActiveScene(m_singleScene);
}

void ScriptEditorPanel::syncToLiveScript(const QList<DialogueKeyword>& lines)
{
    // Lines equal to the snapshot need nothing. Without staged edits the session just restarts
    // from the live lines. A change the session does not treat as a structural replacement leaves
    // the staged edits untouched. A structural one rebases them, and the notice appears only if
    // some had to be dropped.
    if (lines == session().originalSnapshot())
        return;
    if (!session().hasStagedEdits()) {
        beginSession();
        return;
    }
    if (!session().isStructuralReplacement(lines))
        return;
    if (session().rebase(lines).droppedStagedEdits)
        showNotice(reparseNotice());
    pinSingleScene();
}

// ---- Actions -------------------------------------------------------------------------------------

void ScriptEditorPanel::discard()
{
    // Discard hides any notice, restarts from the app state and then tells the host.
    m_showReparseNotice = false;
    refreshBanners();
    beginSession();
    if (m_onDiscard)
        m_onDiscard();
}

void ScriptEditorPanel::apply()
{
    m_showReparseNotice = false;
    refreshBanners();
    // On conflict a window-modal alert opens without blocking and deletes itself on close, and
    // m_onApplied is not called. Otherwise the host receives the outcome.
    const ScriptEditingSession::ApplyOutcome outcome = session().apply();
    if (outcome.isConflict()) {
        auto* alert = new QMessageBox(QMessageBox::Warning, ScriptEditorPrompts::conflictTitle(),
                                      ScriptEditorPrompts::conflictTitle(), QMessageBox::Ok, this);
        alert->setInformativeText(ScriptEditorPrompts::conflictMessage());
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        m_conflictAlert = alert;
        alert->open();
        return;
    }
    if (m_onApplied)
        m_onApplied(outcome);
}

void ScriptEditorPanel::addFirstLine()
{
    ScriptDocumentStore& store = session().store();
    // The first line is inserted with no predecessor into the unassigned scene. All scenes are
    // then selected, so the new one is included, and making it active builds its list.
    const QUuid added = store.insertLineAfter(std::nullopt, ScriptDocumentStore::unassigned());
    store.setSelectedScenes(store.scenes());
    store.setActiveScene(ScriptDocumentStore::unassigned());
    QPointer<EditorFocus> focus(m_focus);
    // Focus is set 100 ms later, once the new list exists. The timer is bound to m_focus and the
    // pointer is checked, so nothing runs on a destroyed focus object.
    QTimer::singleShot(100, m_focus, [focus, added]() {
        if (focus)
            focus->set(FocusTarget::character(added));
    });
}

void ScriptEditorPanel::commitStartNumber()
{
    ScriptDocumentStore& store = session().store();
    const std::optional<QString> scene = store.startNumberTargetScene();
    // Clears the prompt's text and refusal and the target scene; the prompt's own close has
    // already written the flag false.
    const auto reset = [&]() {
        m_startPrompt->reset();
        store.setStartNumberTargetScene(std::nullopt);
    };
    // With no target scene there is nothing to set.
    if (!scene) {
        reset();
        return;
    }
    // An entry that does not parse reopens the prompt with the message and an empty field. The
    // target is kept, so the retry goes to the same scene.
    const std::optional<qint64> start = ScriptEditorPrompts::parseWholeNumber(m_startPrompt->text);
    if (!start) {
        m_startPrompt->reopen(ScriptEditorPrompts::enterWholeNumber());
        return;
    }
    ScriptEditingSession::RebaseOutcome rebased;
    // The session fills rebased. A result that maps to a refusal reopens the prompt with that text
    // and keeps the target.
    const AppState::RenumberResult result = session().setSceneStartNumber(*scene, *start, &rebased);
    if (const std::optional<QString> refusal = ScriptEditorPrompts::startNumberRefusal(result)) {
        m_startPrompt->reopen(*refusal);
        return;
    }
    // On success the prompt is cleared first, then the notice appears only if the renumbering
    // dropped staged edits.
    reset();
    if (rebased.droppedStagedEdits)
        showNotice(renumberNotice());
}

void ScriptEditorPanel::commitNumberOverride()
{
    ScriptDocumentStore& store = session().store();
    const std::optional<QUuid> target = store.numberOverrideTargetId();
    const auto reset = [&]() {
        m_overridePrompt->reset();
        store.setNumberOverrideTargetId(std::nullopt);
    };
    if (!target) {
        reset();
        return;
    }
    // A blank entry leaves value empty, which asks to clear the override; anything else must parse
    // as a whole number.
    std::optional<qint64> value;
    if (!ScriptEditorPrompts::isBlankEntry(m_overridePrompt->text)) {
        value = ScriptEditorPrompts::parseWholeNumber(m_overridePrompt->text);
        if (!value) {
            m_overridePrompt->reopen(ScriptEditorPrompts::enterOverrideNumber());
            return;
        }
    }
    ScriptEditingSession::RebaseOutcome rebased;
    // Same refusal and notice handling as the starting number, with the override's own messages.
    const AppState::KeywordNumberOverrideResult result = session().setNumberOverride(*target, value, &rebased);
    if (const std::optional<QString> refusal = ScriptEditorPrompts::overrideRefusal(result)) {
        m_overridePrompt->reopen(*refusal);
        return;
    }
    reset();
    if (rebased.droppedStagedEdits)
        showNotice(renumberNotice());
}
