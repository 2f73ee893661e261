/*
 * Connects a menu action to an update checker through a view model. The action's enabled state
 * follows the model, a trigger starts a check, and the checker's finished signal opens an alert
 * describing the outcome. Only the latest alert is tracked; a new outcome schedules the previous
 * one for deletion.
 */
#include "views/settings/CheckForUpdatesView.h"

#include "settings/CheckForUpdatesViewModel.h"

#include <QAction>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

CheckForUpdatesView::CheckForUpdatesView(QAction* action, QWidget* window)
    : CheckForUpdatesView(action, new UpdateChecker(UpdateChecker::installedVersion(), action), window)
{
}

CheckForUpdatesView::CheckForUpdatesView(QAction* action, UpdateChecker* checker, QWidget* window)
    : QObject(action)
    , m_action(action)
    , m_checker(checker)
    , m_window(window)
    , m_model(new CheckForUpdatesViewModel(*checker, this))
    , m_open([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    m_action->setEnabled(m_model->canCheckForUpdates());
    connect(m_model, &CheckForUpdatesViewModel::canCheckForUpdatesChanged, m_action, &QAction::setEnabled);
    connect(m_action, &QAction::triggered, this, [this]() {
        m_model->checkForUpdates();
        // The item greys out at once instead of at the next poll.
        m_action->setEnabled(m_checker->canCheckForUpdates());
    });
    connect(m_checker, &UpdateChecker::finished, this, &CheckForUpdatesView::showOutcome);
}

void CheckForUpdatesView::showOutcome(const UpdateChecker::Outcome& outcome)
{
    // A finished check re-reads whether another check may start.
    m_action->setEnabled(m_checker->canCheckForUpdates());
    if (m_alert)
        m_alert->deleteLater();
    const QMessageBox::Icon icon =
        outcome.kind == UpdateChecker::Outcome::Kind::failed || outcome.kind == UpdateChecker::Outcome::Kind::noFeed
        ? QMessageBox::Warning
        : QMessageBox::Information;
    auto* alert = new QMessageBox(icon, outcome.title(), outcome.title(), QMessageBox::NoButton, m_window);
    alert->setInformativeText(outcome.message());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* open = nullptr;
    if (outcome.kind == UpdateChecker::Outcome::Kind::newerVersion && outcome.releasePage
        && outcome.releasePage->scheme() == QLatin1String("https"))
        open = alert->addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole);
    // With an open button the plain button reads Close, otherwise Ok; Escape always maps to it and
    // never opens the page.
    QPushButton* ok = alert->addButton(open ? QMessageBox::Close : QMessageBox::Ok);
    alert->setDefaultButton(open ? open : ok);
    alert->setEscapeButton(ok);
    // Copied into the lambda so the handler does not depend on the lifetime of outcome.
    const std::optional<QUrl> page = outcome.releasePage;
    connect(alert, &QMessageBox::finished, this, [this, alert, open, page]() {
        if (open && alert->clickedButton() == open && page)
            m_open(*page);
    });
    m_alert = alert;
    alert->open();
}
