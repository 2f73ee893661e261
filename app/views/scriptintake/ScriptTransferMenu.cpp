/*
 * A tool button whose instant-popup menu moves a script between sessions. Copy and export hand the
 * editing session's script to ScriptTransferActions, with the current session's name as the
 * source. Paste and import get a ScriptTransferDocument back and show it in a ScriptImportSheet.
 * Every step returns an Outcome, and a failed one ends the flow with a warning alert from present.
 * The document waits in m_pendingImport until the sheet confirms or cancels. Files are picked
 * through m_chooser, which setFileChooser can replace.
 */
#include "views/scriptintake/ScriptTransferMenu.h"

#include "CorvelIcon.h"
#include "CorvelTypography.h"
#include "CorvelColor.h"
#include "core/Pasteboard.h"
#include "sessions/SessionManager.h"
#include "views/scriptintake/ScriptImportSheet.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

ScriptTransferMenu::ScriptTransferMenu(AppState& appState, ScriptEditingSession& session, QWidget* parent)
    : QToolButton(parent)
    , m_appState(&appState)
    , m_actions(appState, session)
{
    setText(QStringLiteral("Transfer Script"));
    setAccessibleName(QStringLiteral("Transfer Script"));
    setFont(corvel::corvelFont(12, corvel::CorvelFontWeight::regular).font());
    corvel::setTextColor(this, corvel::Color::corvelTextSecondary());
    setIcon(QIcon(QPixmap::fromImage(corvel::CorvelIcon::render(corvel::CorvelIcon::SourceKind::sfSymbol,
                                                                  QStringLiteral("arrow.left.arrow.right"), 12,
                                                                  corvel::Color::corvelTextSecondary(), 2.0))));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    // InstantPopup makes a click open the menu at once, since the button has no action of its own.
    setPopupMode(QToolButton::InstantPopup);
    setToolTip(QStringLiteral("Move an edited script between sessions \u2014 for a scene shot on more than one day."));
    m_menu = new QMenu(this);
    m_copy = m_menu->addAction(QStringLiteral("Copy Script"), this, &ScriptTransferMenu::copyScript);
    m_menu->addAction(QStringLiteral("Paste Script\u2026"), this, &ScriptTransferMenu::pasteScript);
    m_menu->addSeparator();
    m_export = m_menu->addAction(QStringLiteral("Export Script\u2026"), this, &ScriptTransferMenu::exportScript);
    m_menu->addAction(QStringLiteral("Import Script\u2026"), this, &ScriptTransferMenu::importScript);
    // Enablement is recomputed each time the menu opens, because the script can change after
    // construction; the call below sets the state before the first opening.
    connect(m_menu, &QMenu::aboutToShow, this, &ScriptTransferMenu::refreshItems);
    setMenu(m_menu);
    refreshItems();

    // The default chooser returns an empty string when the dialog is cancelled, and the callers
    // treat that as "do nothing". Open dialogs filter for the transfer extension and for .json.
    m_chooser = [this](bool save, const QString& proposed) {
        if (save)
            return QFileDialog::getSaveFileName(this, QStringLiteral("Export"), proposed);
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("Import"), QString(),
            QStringLiteral("Kestrune Pro script (*.%1 *.json)").arg(ScriptTransfer::fileExtension()));
    };
}

ScriptImportSheet* ScriptTransferMenu::importSheet() const { return m_sheet.data(); }
QMessageBox* ScriptTransferMenu::errorAlert() const { return m_alert.data(); }

void ScriptTransferMenu::refreshItems()
{
    // Copy and Export are enabled or disabled together; Paste and Import stay enabled, and their
    // own checks report problems through alerts.
    const bool hasLines = m_actions.canCopy();
    m_copy->setEnabled(hasLines);
    m_export->setEnabled(hasLines);
}

QString ScriptTransferMenu::sourceName() const
{
    // The source name comes from the shared SessionManager, not from the session passed to the
    // constructor.
    return ScriptTransferActions::sourceSessionName(SessionManager::shared());
}

void ScriptTransferMenu::copyScript()
{
    const ScriptTransferActions::Outcome outcome = m_actions.copyScript(Pasteboard::general(), sourceName());
    // A successful copy shows nothing.
    if (!outcome.ok())
        present(*outcome.error);
}

void ScriptTransferMenu::pasteScript()
{
    const ScriptTransferActions::Outcome outcome = m_actions.pasteScript(Pasteboard::general());
    if (!outcome.ok()) {
        present(*outcome.error);
        return;
    }
    presentSheet(*outcome.document);
}

void ScriptTransferMenu::exportScript()
{
    // The document is built before the save dialog opens, so a failure is reported without asking
    // for a path, and the proposed file name can be derived from the document. An empty path means
    // the user cancelled, and no alert follows.
    const ScriptTransferActions::Outcome prepared = m_actions.prepareExport(sourceName());
    if (!prepared.ok()) {
        present(*prepared.error);
        return;
    }
    const QString path = m_chooser(true, ScriptTransferActions::proposedExportName(*prepared.document));
    if (path.isEmpty())
        return;
    const ScriptTransferActions::Outcome written = m_actions.writeExport(*prepared.document, path);
    if (!written.ok())
        present(*written.error);
}

void ScriptTransferMenu::importScript()
{
    QString conflict;
    // The conflict is checked before a file is chosen; when prepareImport returns false, it has
    // written the message into conflict.
    if (!m_actions.prepareImport(&conflict)) {
        present(conflict);
        return;
    }
    const QString path = m_chooser(false, QString());
    if (path.isEmpty())
        return;
    const ScriptTransferActions::Outcome read = m_actions.readImport(path);
    if (!read.ok()) {
        present(*read.error);
        return;
    }
    presentSheet(*read.document);
}

void ScriptTransferMenu::present(const QString& message)
{
    // The title moves into the main text and the message into the informative text. The single OK
    // button has RejectRole and is both default and escape, so Return and Escape both close the
    // alert. WA_DeleteOnClose frees the alert, and m_alert then reads null. open() shows it
    // without blocking.
    auto* alert = new QMessageBox(QMessageBox::Warning, ScriptTransferActions::alertTitle(), message, QMessageBox::NoButton,
                                  window());
    alert->setText(ScriptTransferActions::alertTitle());
    alert->setInformativeText(message);
    QPushButton* ok = alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert = alert;
    alert->open();
}

void ScriptTransferMenu::presentSheet(const ScriptTransferDocument& document)
{
    // If the AppState has been destroyed, the document is dropped and no sheet appears.
    if (!m_appState)
        return;
    m_pendingImport = document;
    // The callbacks hold a guarded pointer, so they do nothing if the menu is gone before the
    // sheet answers.
    QPointer<ScriptTransferMenu> self(this);
    auto* sheet = new ScriptImportSheet(
        *m_appState, document,
        [self](const QSet<QString>& scenes) {
            // The pending document is used once: it is reset before importing, so a repeated
            // confirm returns here.
            if (!self || !self->m_pendingImport)
                return;
            // It is copied out first, because reset() destroys the stored document.
            const ScriptTransferDocument pending = *self->m_pendingImport;
            self->m_pendingImport.reset();
            self->m_actions.importScenes(pending, scenes);
        },
        [self]() {
            if (self)
                self->m_pendingImport.reset();
        },
        window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet is window-modal and frees itself on close; m_sheet then reads null.
    sheet->setWindowModality(Qt::WindowModal);
    m_sheet = sheet;
    sheet->open();
}
