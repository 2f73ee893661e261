#pragma once
// The "Check for Updates…" menu command: enabled while a check can start (mirrored every half
// second), it starts a check and shows what the check found. A newer version offers a button
// that opens its https release page; nothing is downloaded or run.
#include "settings/UpdateChecker.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class CheckForUpdatesViewModel;
class QAction;
class QWidget;

class CheckForUpdatesView : public QObject {
    Q_OBJECT
public:
    using UrlOpener = std::function<void(const QUrl& url)>;

    // Drives `action` for the given checker (owned by the caller, or by this view when created
    // here); alerts are shown over `window`.
    CheckForUpdatesView(QAction* action, UpdateChecker* checker, QWidget* window);
    CheckForUpdatesView(QAction* action, QWidget* window);

    void setUrlOpener(UrlOpener opener) { m_open = std::move(opener); }
    CheckForUpdatesViewModel* model() const { return m_model; }
    UpdateChecker* checker() const { return m_checker; }
    QMessageBox* activeAlert() const { return m_alert.data(); }

private:
    void showOutcome(const UpdateChecker::Outcome& outcome);

    QAction* m_action;
    UpdateChecker* m_checker;
    QWidget* m_window;
    CheckForUpdatesViewModel* m_model;
    QPointer<QMessageBox> m_alert;
    UrlOpener m_open;
};
