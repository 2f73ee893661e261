/*
 * A sidebar that lists SessionManager's sessions as clickable rows under a header of
 * new/save/import buttons, with a settings and diagnostics footer. The rows are rebuilt from
 * scratch whenever the session list or the current session id changes. A 30-second timer refreshes
 * only their relative time labels. Rows, buttons and context menus call back into SessionSidebar,
 * which passes every change to SessionSidebarActions. File panels, the rename prompt and the
 * settings opener are stored std::function members set up with dialog defaults in the constructor.
 * Each of these may be replaced or cleared, so every caller checks it before use.
 */
#include "views/sessions/SessionSidebar.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelStatusComponents.h"
#include "CorvelTooltip.h"
#include "CorvelTypography.h"
#include "model/AppState.h"
#include "sessions/SessionManager.h"
#include "views/components/Typography.h"
#include "views/feedback/DiagnosticsView.h"
#include "views/settings/SettingsControls.h"
#include "views/settings/SettingsView.h"
#include "views/window/DividerRule.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Wraps a one-pixel divider in a holder with 12 px side margins, so the line stops short of the
// sidebar's edges.
QWidget* rule(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(12, 0, 12, 0);
    QWidget* line = DividerRule::make(holder);
    line->setFixedHeight(1);
    layout->addWidget(line);
    return holder;
}

// Every label made here is plain text, so a session name is never read as rich text.
QLabel* text(const QString& value, double size, const QColor& colour, QWidget* parent, bool demiBold = false)
{
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(demiBold ? Typography::demiBold(size) : Typography::body(size));
    corvel::setTextColor(label, colour);
    return label;
}

// A small filled circle.
class Dot : public QWidget {
public:
    // The colour is fixed at construction; the widget is a square of the given size, and the
    // ellipse fills it.
    Dot(int size, QColor colour, QWidget* parent) : QWidget(parent), m_colour(colour) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_colour;
};

// A label that shortens its text in the middle to fit.
class MiddleElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString& value)
    {
        m_full = value;
        setAccessibleName(value);
        updateText();
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        updateText();
    }
    // The minimum width of 20 lets the layout narrow the label below its text width, and
    // updateText then elides to fit.
    QSize minimumSizeHint() const override { return QSize(20, QLabel::minimumSizeHint().height()); }

private:
    // The full text stays in m_full, so widening the label again restores the characters that were
    // cut. The width never goes below 20, which matches minimumSizeHint.
    void updateText() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(20, width()))); }
    QString m_full;
};

// One saved session: a click opens it; its context menu renames, exports or deletes it.
class SessionRow : public QWidget {
public:
    SessionRow(const SessionInfo& session, bool isActive, SessionSidebar* sidebar, QWidget* parent)
        : QWidget(parent)
        , m_session(session)
        , m_active(isActive)
        , m_sidebar(sidebar)
    {
        setAccessibleName(session.name);
        // The dynamic "active" property records whether this row is the current session.
        setProperty("active", isActive);
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(8, 5, 8, 5);
        column->setSpacing(2);
        auto* first = new QHBoxLayout();
        first->setSpacing(4);
        if (isActive)
            first->addWidget(new Dot(5, corvel::Color::corvelAccent(), this));
        auto* name = new MiddleElidedLabel(this);
        name->setObjectName(QStringLiteral("name"));
        name->setFont(isActive ? Typography::demiBold(12) : Typography::body(12));
        corvel::setTextColor(name, isActive ? corvel::Color::corvelAccent() : corvel::Color::corvelTextSecondary());
        name->setFullText(session.name);
        first->addWidget(name, 1);
        column->addLayout(first);
        auto* second = new QHBoxLayout();
        second->setSpacing(6);
        const QColor tertiary = corvel::Color::corvelTextTertiary();
        // Each count is added only when the helper returns a value, so the second line can hold
        // zero, one or two counts before the time.
        if (const auto keywords = SessionSidebarActions::keywordCountText(session))
            second->addWidget(text(*keywords, 12, tertiary, this));
        if (const auto clips = SessionSidebarActions::clipCountText(session))
            second->addWidget(text(*clips, 12, tertiary, this));
        second->addStretch(1);
        // The time label starts empty and is filled by updateTime below; the sidebar's clock calls
        // it again later.
        m_time = text(QString(), 12, tertiary, this);
        m_time->setObjectName(QStringLiteral("modified"));
        second->addWidget(m_time);
        column->addLayout(second);
        updateTime();
    }

    void updateTime()
    {
        // The text is relative to the current UTC time, so it goes stale until the next call.
        m_time->setText(SessionSidebarActions::relativeTimeText(m_session.modified, QDateTime::currentDateTimeUtc()));
    }
    // The labels of the second line (counts, then the time).
    QStringList secondLine() const
    {
        QStringList texts;
        for (QLabel* label : findChildren<QLabel*>()) {
            // Every label except the one named "name" counts, which leaves the count labels and
            // the "modified" time label.
            if (label->objectName() != QStringLiteral("name"))
                texts.append(label->text());
        }
        return texts;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Only the active row paints a background: a rounded selection rectangle with an 8 px
        // radius.
        if (!m_active)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(corvel::Color::corvelSelection());
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The row opens only on a left-button release inside it, so pressing and then dragging off
        // the row does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_sidebar->openSession(m_session.id);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        // The id and a guarded sidebar pointer are captured instead of the row, because the row
        // can be deleted before the deferred action runs.
        const QUuid id = m_session.id;
        QPointer<SessionSidebar> sidebar(m_sidebar);
        // The actions rebuild the rows: run them after the menu closed.
        const auto later = [sidebar](std::function<void(SessionSidebar*)> action) {
            // The sidebar is the timer's context object, and the check repeats inside, so a
            // sidebar destroyed in the meantime drops the action.
            QTimer::singleShot(0, sidebar, [sidebar, action]() {
                if (sidebar)
                    action(sidebar);
            });
        };
        menu.addAction(QStringLiteral("Rename..."), this, [later, id]() { later([id](SessionSidebar* s) { s->renameSession(id); }); });
        menu.addAction(QStringLiteral("Export..."), this, [later, id]() { later([id](SessionSidebar* s) { s->exportSession(id); }); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("Delete"), this, [later, id]() { later([id](SessionSidebar* s) { s->deleteSession(id); }); });
        // exec() blocks until the menu closes; the chosen action has then only been queued.
        menu.exec(event->globalPos());
    }

private:
    SessionInfo m_session;
    bool m_active;
    SessionSidebar* m_sidebar;
    QLabel* m_time = nullptr;
};

// The tooltip text doubles as the accessible name, because the button shows only an icon.
QToolButton* headerButton(const QString& symbol, const QColor& tint, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SettingsControls::symbolIcon(symbol, 12, tint));
    button->setAccessibleName(tooltip);
    corvel::CorvelTooltip::install(button, tooltip);
    return button;
}

// The style sheet removes the border and padding and left-aligns the text, so the button looks
// like a plain link line in the footer.
QPushButton* footerButton(const QString& symbol, const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(SettingsControls::symbolIcon(symbol, 12, corvel::Color::corvelTextSecondary()), title, parent);
    button->setFlat(true);
    button->setFont(Typography::body(12));
    button->setAccessibleName(title);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; color: %1; padding: 0; }")
                              .arg(corvel::Color::corvelTextSecondary().name(QColor::HexArgb)));
    return button;
}

}   // namespace

SessionSidebar::SessionSidebar(AppState& appState, SessionManager& sessions, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_sessions(sessions)
    , m_actions(appState, sessions)
{
    setAccessibleName(QStringLiteral("Sessions"));
    // The width is kept between 200 and 320 px.
    setMinimumWidth(200);
    setMaximumWidth(320);
    // A session is imported by choosing a folder: the panel is in directory mode and shows only
    // directories. It returns nullopt on cancel or on an empty selection.
    m_chooseImportFolder = [](QWidget* owner, const SessionInfo*) -> std::optional<QString> {
        QFileDialog panel(owner, QStringLiteral("Choose a Kestrune Pro session (.kestrune) to import."));
        panel.setFileMode(QFileDialog::Directory);
        panel.setOption(QFileDialog::ShowDirsOnly);
        panel.setLabelText(QFileDialog::Accept, QStringLiteral("Import"));
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
            return std::nullopt;
        return panel.selectedFiles().first();
    };
    m_chooseExportDestination = [](QWidget* owner, const SessionInfo* session) -> std::optional<QString> {
        QFileDialog panel(owner, QStringLiteral("Choose where to save this session as a file."));
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
        // The proposed file name is the session name plus ".kestrune"; without a session, only the
        // extension is proposed.
        panel.selectFile((session ? session->name : QString()) + QStringLiteral(".kestrune"));
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
            return std::nullopt;
        return panel.selectedFiles().first();
    };
    m_askName = [](QWidget* owner, const QString& current) -> std::optional<QString> {
        QInputDialog alert(owner);
        alert.setWindowTitle(QStringLiteral("Rename Session"));
        alert.setLabelText(QStringLiteral("Rename Session"));
        alert.setTextValue(current);
        // The input dialog's line edit is found by type to set a placeholder; when none is found,
        // the placeholder is skipped.
        if (auto* field = alert.findChild<QLineEdit*>())
            field->setPlaceholderText(QStringLiteral("Name"));
        // Only cancel yields nullopt; an accepted empty text is returned as an empty string.
        if (alert.exec() != QDialog::Accepted)
            return std::nullopt;
        return alert.textValue();
    };
    // Settings open over the sidebar's top-level window, with the shared AppState.
    m_openSettings = [this]() { SettingsView::present(m_appState, window()); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(10, 8, 10, 8);
    headerRow->addWidget(new corvel::CorvelSectionHeader(QStringLiteral("Sessions"), header));
    headerRow->addStretch(1);
    m_newButton = headerButton(QStringLiteral("plus"), corvel::Color::green(), QStringLiteral("New session"), header);
    m_saveButton = headerButton(QStringLiteral("square.and.arrow.down"), corvel::Color::corvelAccent(),
                                QStringLiteral("Save current session"), header);
    m_importButton = headerButton(QStringLiteral("tray.and.arrow.down"), corvel::Color::corvelAccent(),
                                  QStringLiteral("Import session from file..."), header);
    // The buttons are added in this order: new, save, import.
    for (QToolButton* button : { m_newButton, m_saveButton, m_importButton })
        headerRow->addWidget(button);
    // The lambda drops the alert pointer that showNewSessionAlert returns.
    connect(m_newButton, &QToolButton::clicked, this, [this]() { showNewSessionAlert(); });
    connect(m_saveButton, &QToolButton::clicked, this, &SessionSidebar::saveCurrentSession);
    connect(m_importButton, &QToolButton::clicked, this, &SessionSidebar::importSession);
    column->addWidget(header);
    column->addWidget(rule(this));

    // The autosave indicator is shown or hidden by rebuildRows, depending on whether a session is
    // current.
    m_autosave = new QWidget(this);
    auto* autosaveRow = new QHBoxLayout(m_autosave);
    autosaveRow->setContentsMargins(10, 4, 10, 4);
    autosaveRow->setSpacing(4);
    autosaveRow->addWidget(new Dot(6, corvel::Color::green(), m_autosave));
    QColor dimGreen = corvel::Color::green();
    dimGreen.setAlphaF(0.7);
    autosaveRow->addWidget(text(QStringLiteral("Auto-saving"), 12, dimGreen, m_autosave));
    autosaveRow->addStretch(1);
    column->addWidget(m_autosave);

    // Horizontal scrolling is off and the content resizes with the viewport, so long names elide
    // instead of scrolling. The style sheet clears the background of the viewport and its content.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget(scroll);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // The rows come first, the empty notice sits under them, and the closing stretch keeps both at
    // the top of the scroll area.
    auto* rowsHolder = new QWidget(content);
    m_rowLayout = new QVBoxLayout(rowsHolder);
    m_rowLayout->setContentsMargins(6, 4, 6, 4);
    m_rowLayout->setSpacing(2);
    contentColumn->addWidget(rowsHolder);
    m_empty = new QWidget(content);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 24, 0, 0);
    emptyColumn->setSpacing(8);
    auto* tray = new corvel::CorvelIconImage(QStringLiteral("tray"), 24, m_empty);
    // The tray icon gets a fixed, semi-transparent grey tint.
    tray->setTint(QColor(142, 142, 147, 77));
    emptyColumn->addWidget(tray, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(text(QStringLiteral("No saved sessions"), 12, corvel::Color::corvelTextTertiary(), m_empty), 0,
                           Qt::AlignHCenter);
    // The hint shows the platform's standard Save shortcut in its native notation.
    emptyColumn->addWidget(text(QStringLiteral("Save with %1").arg(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText)),
                                12, corvel::Color::corvelTextTertiary(), m_empty),
                           0, Qt::AlignHCenter);
    contentColumn->addWidget(m_empty);
    contentColumn->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    auto* footer = new QWidget(this);
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(2);
    footerColumn->addWidget(rule(footer));
    auto* configuration = text(QStringLiteral("Configuration"), 11, corvel::Color::corvelTextTertiary(), footer, true);
    configuration->setContentsMargins(10, 8, 10, 0);
    footerColumn->addWidget(configuration);
    m_settingsButton = footerButton(QStringLiteral("gearshape"), QStringLiteral("Global Settings"), footer);
    m_diagnosticsButton = footerButton(QStringLiteral("stethoscope"), QStringLiteral("Diagnostics"), footer);
    auto* settingsHolder = new QHBoxLayout();
    settingsHolder->setContentsMargins(10, 5, 10, 5);
    settingsHolder->addWidget(m_settingsButton);
    footerColumn->addLayout(settingsHolder);
    auto* diagnosticsHolder = new QHBoxLayout();
    diagnosticsHolder->setContentsMargins(10, 0, 10, 8);
    diagnosticsHolder->addWidget(m_diagnosticsButton);
    footerColumn->addLayout(diagnosticsHolder);
    connect(m_settingsButton, &QPushButton::clicked, this, [this]() {
        // The opener may have been cleared through setOpenSettings, so the click then does
        // nothing.
        if (m_openSettings)
            m_openSettings();
    });
    connect(m_diagnosticsButton, &QPushButton::clicked, this, [this]() { showDiagnostics(); });
    column->addWidget(footer);

    // Both signals trigger a full rebuild, because the active marker lives in each row.
    connect(&m_sessions, &SessionManager::sessionsChanged, this, &SessionSidebar::rebuildRows);
    connect(&m_sessions, &SessionManager::currentSessionIdChanged, this, &SessionSidebar::rebuildRows);
    // Every 30 seconds (30000 ms) each row's relative time is refreshed without a rebuild. The
    // cast holds because m_rows only ever receives SessionRow widgets from rebuildRows.
    auto* clock = new QTimer(this);
    clock->setInterval(30000);
    connect(clock, &QTimer::timeout, this, [this]() {
        for (QWidget* row : m_rows)
            static_cast<SessionRow*>(row)->updateTime();
    });
    clock->start();
    // The first build fills the list before the sidebar is shown.
    rebuildRows();
}

void SessionSidebar::rebuildRows()
{
    // Old rows are deleted later, not at once. A rebuild can start while a row's own handler is
    // still running, as when a click on a row calls openSession.
    for (QWidget* row : m_rows)
        row->deleteLater();
    m_rows.clear();
    const auto active = m_sessions.currentSessionId();
    for (const SessionInfo& session : m_sessions.sessions()) {
        // A missing current id never equals a session id, so no row is marked active then.
        auto* row = new SessionRow(session, active == session.id, this, m_rowLayout->parentWidget());
        m_rowLayout->addWidget(row);
        m_rows.append(row);
    }
    // The empty notice shows only when there are no sessions, and the autosave indicator only
    // while a session is current.
    m_empty->setVisible(m_sessions.sessions().isEmpty());
    m_autosave->setVisible(active.has_value());
}

std::optional<SessionInfo> SessionSidebar::sessionInfo(const QUuid& id) const
{
    // A linear search that returns a copy. It yields nullopt for an id that is no longer listed,
    // such as one deleted before a deferred menu action ran.
    for (const SessionInfo& session : m_sessions.sessions()) {
        if (session.id == id)
            return session;
    }
    return std::nullopt;
}

QMessageBox* SessionSidebar::showNewSessionAlert()
{
    auto* alert = new QMessageBox(QMessageBox::Question, QStringLiteral("New Session"),
                                  QStringLiteral("Start a new blank session?\nYou can keep the current script/keywords."),
                                  QMessageBox::NoButton, this);
    // The alert frees itself on close, so the returned pointer is valid only while the alert is
    // open.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* blank = alert->addButton(QStringLiteral("New (blank)"), QMessageBox::AcceptRole);
    QPushButton* keep = alert->addButton(QStringLiteral("New (keep Script)"), QMessageBox::AcceptRole);
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so Return or Escape never starts a session
    // by accident.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    // The two accept buttons differ only in the flag passed to createNewSession: false for blank,
    // true to keep the script.
    connect(blank, &QPushButton::clicked, this, [this]() { m_actions.createNewSession(false); });
    connect(keep, &QPushButton::clicked, this, [this]() { m_actions.createNewSession(true); });
    alert->open();
    return alert;
}

void SessionSidebar::saveCurrentSession()
{
    m_actions.save();
}

void SessionSidebar::importSession()
{
    // A cleared chooser counts as a cancel, and so does an empty path; either way nothing is
    // imported.
    const auto folder = m_chooseImportFolder ? m_chooseImportFolder(this, nullptr) : std::nullopt;
    if (!folder || folder->isEmpty())
        return;
    // importSession returns an error text only on failure, and only then does an alert appear.
    if (const auto error = m_actions.importSession(*folder))
        showError(QStringLiteral("Import Failed"), *error);
}

void SessionSidebar::openSession(const QUuid& sessionId)
{
    m_actions.loadSession(sessionId);
}

void SessionSidebar::renameSession(const QUuid& sessionId)
{
    const auto session = sessionInfo(sessionId);
    // A session that is gone, a cleared prompt or a cancelled prompt all end the rename silently.
    if (!session)
        return;
    if (const auto name = m_askName ? m_askName(this, session->name) : std::nullopt)
        m_actions.rename(sessionId, *name);
}

void SessionSidebar::exportSession(const QUuid& sessionId)
{
    const auto session = sessionInfo(sessionId);
    if (!session)
        return;
    // The export is prepared before the destination panel opens, and it stays prepared even if the
    // user cancels.
    m_actions.prepareExport(sessionId);
    const auto destination = m_chooseExportDestination ? m_chooseExportDestination(this, &*session) : std::nullopt;
    if (!destination || destination->isEmpty())
        return;
    // The session is passed as the copy taken above, not looked up again after the panel closes.
    if (const auto error = m_actions.exportSession(*session, *destination))
        showError(QStringLiteral("Export Failed"), *error);
}

void SessionSidebar::deleteSession(const QUuid& sessionId)
{
    m_actions.deleteSession(sessionId);
}

DiagnosticsView* SessionSidebar::diagnostics() const
{
    return m_diagnostics.data();
}

DiagnosticsView* SessionSidebar::showDiagnostics()
{
    // Only one diagnostics sheet opens at a time; while one is open, it is returned instead. The
    // guarded pointer clears when the sheet closes and frees itself.
    if (m_diagnostics)
        return m_diagnostics;
    auto* sheet = new DiagnosticsView(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_diagnostics = sheet;
    sheet->open();
    return sheet;
}

void SessionSidebar::showError(const QString& title, const QString& message)
{
    // m_errorAlert tracks only the newest alert; an earlier one that is still open stays on
    // screen.
    auto* alert = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_errorAlert = alert;
    alert->open();
}
