/*
 * Builds and drives the shortcut editor: a filter field over category sections of action rows, a
 * fixed mouse-gesture reference, and export, import and reset buttons. A row's key button arms the
 * shared KeyRecorder, and each captured key comes back through handleCaptured, which either writes
 * the binding at once or first asks in an alert when RebindAdvisor reports a pending rebind. Every
 * write goes to ShortcutCenter, and its bindingsChanged signal rebuilds all sections. The
 * recorder's recordingActionChanged only restyles the rows already built, through refreshRows. All
 * alerts share one slot in presentAlert, and the file panels are replaceable functions that
 * default to the modal QFileDialog helpers below.
 */
#include "views/settings/KeyboardSettingsTab.h"

#include "CorvelIcon.h"
#include "CorvelTooltip.h"
#include "CorvelTypography.h"
#include "settings/MouseGestureReference.h"
#include "settings/ShortcutEditorModel.h"
#include "views/components/GlassSection.h"
#include "views/components/Typography.h"
#include "views/settings/KeyRecorder.h"
#include "views/settings/SettingsControls.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using corvel::CorvelEdge;
using corvel::CorvelTooltip;

namespace {
const QColor kAccent(10, 132, 255);
const QColor kRed(255, 69, 58);

// Runs a modal save dialog limited to JSON; a typed name without a suffix gets ".json" appended.
// Returns the first selected path, or nullopt when the dialog is cancelled or nothing is selected.
std::optional<QString> askWhereToSave(QWidget* parent, const QString& proposedName)
{
    QFileDialog panel(parent);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setNameFilter(QStringLiteral("JSON (*.json)"));
    panel.setDefaultSuffix(QStringLiteral("json"));
    panel.selectFile(proposedName);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().constFirst();
}

// Open-side counterpart of askWhereToSave: only a file that already exists can be picked, and
// cancelling yields nullopt.
std::optional<QString> askWhichFile(QWidget* parent)
{
    QFileDialog panel(parent);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter(QStringLiteral("JSON (*.json)"));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().constFirst();
}

// The recording style fills the button with the same blue as kAccent so the armed row stands out;
// the idle style is a translucent chip.
QString keyButtonStyle(bool recording)
{
    return recording ? QStringLiteral("QPushButton { background: rgb(10,132,255); color: white; border: none; "
                                      "border-radius: 4px; padding: 4px 8px; }")
                     : QStringLiteral("QPushButton { background: rgba(235,235,245,0.15); color: rgb(235,235,240); "
                                      "border: none; border-radius: 4px; padding: 4px 8px; }");
}
}

// The panel members start as the local dialog helpers; setSavePanel and setOpenPanel can swap them
// so export and import run without a real dialog.
KeyboardSettingsTab::KeyboardSettingsTab(ShortcutCenter& center, QWidget* parent)
    : QWidget(parent)
    , m_center(center)
    , m_recorder(new KeyRecorder(this))
    , m_savePanel(askWhereToSave)
    , m_openPanel(askWhichFile)
{
    m_recorder->setOnCaptured([this](const Shortcut& shortcut, ShortcutAction action) { handleCaptured(shortcut, action); });
    // A change of the recording action only needs new text and style on the existing buttons, so
    // it calls refreshRows rather than rebuilding the sections.
    connect(m_recorder, &KeyRecorder::recordingActionChanged, this, &KeyboardSettingsTab::refreshRows);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);

    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Filter actions\u2026"));
    m_search->setAccessibleName(QStringLiteral("Filter actions"));
    auto* glass = new corvel::CorvelIconImage(QStringLiteral("magnifyingglass"), 13);
    glass->setTint(SettingsControls::secondaryColor());
    stack->addWidget(SettingsControls::row({ glass, m_search }, 6));
    // Each edit of the filter text rebuilds every category section from scratch.
    connect(m_search, &QLineEdit::textChanged, this, &KeyboardSettingsTab::rebuildSections);

    auto* sections = new QWidget;
    m_sectionsLayout = new QVBoxLayout(sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(16);
    stack->addWidget(sections);
    // The gestures section is built once here and is outside m_sectionsLayout, so the filter never
    // hides or rebuilds it.
    m_gestures = buildGesturesSection();
    stack->addWidget(m_gestures);
    stack->addSpacing(4);
    stack->addWidget(buildMaintenanceSection());
    stack->addStretch(1);
    scroll->setWidget(content);

    // Any binding change, including one made from this tab, replaces all rows, so button pointers
    // taken earlier from keyButton or clearButton go stale after it.
    connect(&m_center, &ShortcutCenter::bindingsChanged, this, &KeyboardSettingsTab::rebuildSections);
    // Must run after m_sectionsLayout is assigned above, because rebuildSections adds the sections
    // to it.
    rebuildSections();
}

KeyboardSettingsTab::~KeyboardSettingsTab()
{
    // The recorder's filter goes with the tab; no key press is swallowed afterwards.
    m_recorder->disconnect(this);
    m_recorder->setRecordingAction(std::nullopt);
}

QList<ShortcutAction> KeyboardSettingsTab::filteredActions() const
{
    return ShortcutEditorModel::filteredActions(m_search->text(), m_center);
}

std::optional<ShortcutAction> KeyboardSettingsTab::recordingAction() const
{
    return m_recorder->recordingAction();
}

QAbstractButton* KeyboardSettingsTab::keyButton(ShortcutAction action) const
{
    return m_keyButtons.value(action);
}

QAbstractButton* KeyboardSettingsTab::clearButton(ShortcutAction action) const
{
    return m_clearButtons.value(action);
}

// Reports the title and row count stored as properties on each section when it was built, in the
// order the sections were added.
QList<QPair<QString, int>> KeyboardSettingsTab::shownSections() const
{
    QList<QPair<QString, int>> shown;
    for (QWidget* section : m_sections)
        shown.append({ section->property("categoryTitle").toString(), section->property("rowCount").toInt() });
    return shown;
}

int KeyboardSettingsTab::gestureRowCount() const
{
    return m_gestureRows;
}

// Old sections go with deleteLater rather than delete, so a row whose button click led here is not
// destroyed while that click is still being delivered.
void KeyboardSettingsTab::rebuildSections()
{
    for (QWidget* section : m_sections)
        section->deleteLater();
    m_sections.clear();
    // Both maps point into the sections being dropped; they are emptied so refreshRows and the
    // accessors only ever see the rows built below.
    m_keyButtons.clear();
    m_clearButtons.clear();
    const QList<ShortcutAction> actions = filteredActions();
    // Categories come in allCategories order, and one with no matching action gets no section at
    // all. Example: a filter that matches two actions of one category and none elsewhere leaves
    // one section whose rowCount is 2.
    for (ShortcutCategory category : ShortcutActions::allCategories()) {
        const QList<ShortcutAction> inCategory = ShortcutEditorModel::actionsIn(category, actions);
        if (inCategory.isEmpty())
            continue;
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        for (ShortcutAction action : inCategory)
            rows->addWidget(actionRow(action));
        const QString title = ShortcutActions::categoryTitle(category);
        auto* section = new GlassSection(title, ShortcutEditorModel::icon(category), content, true);
        section->setAccessibleName(title);
        section->setProperty("categoryTitle", title);
        // Kept on the widget so shownSections can read it back without recounting the layout.
        section->setProperty("rowCount", int(inCategory.size()));
        m_sectionsLayout->addWidget(section);
        m_sections.append(section);
    }
    // The new rows are created without text or style; refreshRows fills both in from the bindings
    // and the recording state.
    refreshRows();
}

// Builds one row of label, key button and clear button, and registers both buttons under the
// action so refreshRows and the accessors can find them.
QWidget* KeyboardSettingsTab::actionRow(ShortcutAction action)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    auto* label = new QLabel(ShortcutActions::label(action));
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::body(13));
    layout->addWidget(label, 1);
    layout->addSpacing(8);

    auto* key = new QPushButton;
    key->setFlat(true);
    key->setMinimumWidth(90);
    key->setFont(Typography::mono(12));
    key->setCursor(Qt::PointingHandCursor);
    key->setAccessibleName(QStringLiteral("Key for ") + ShortcutActions::label(action));
    // Clicking the button of the action already recording cancels the recording; clicking another
    // row's button moves the recording to that action.
    connect(key, &QPushButton::clicked, this, [this, action]() {
        if (m_recorder->recordingAction() == action)
            m_recorder->setRecordingAction(std::nullopt);
        else
            m_recorder->setRecordingAction(action);
    });
    layout->addWidget(key);

    auto* clear = new QToolButton;
    clear->setAutoRaise(true);
    clear->setAccessibleName(QStringLiteral("Clear key of ") + ShortcutActions::label(action));
    CorvelTooltip::install(clear, QStringLiteral("Clear this binding (action becomes unbound)."), std::nullopt,
                           CorvelEdge::bottom);
    // Clearing stores the unbound shortcut directly, without the rebind check, since no other
    // action can conflict with an empty key.
    connect(clear, &QToolButton::clicked, this,
            [this, action]() { m_center.setBinding(Shortcut::unbound(), action); });
    layout->addWidget(clear);

    m_keyButtons.insert(action, key);
    m_clearButtons.insert(action, clear);
    return row;
}

// Recomputes every visible row from the centre and the recorder. At most one row shows the prompt
// text, because the recorder holds a single optional action.
void KeyboardSettingsTab::refreshRows()
{
    const std::optional<ShortcutAction> recording = m_recorder->recordingAction();
    for (auto it = m_keyButtons.cbegin(); it != m_keyButtons.cend(); ++it) {
        const bool isRecording = recording == it.key();
        const Shortcut binding = m_center.binding(it.key());
        // Every value in m_keyButtons is a QPushButton created in actionRow, so this cast matches
        // the real type.
        auto* key = static_cast<QPushButton*>(it.value());
        key->setText(isRecording ? QStringLiteral("Press a key\u2026") : binding.displayString());
        key->setStyleSheet(keyButtonStyle(isRecording));
        CorvelTooltip::install(key,
                               isRecording ? QStringLiteral("Press the key combination, or Esc to cancel.")
                                           : QStringLiteral("Click and press a key combo to rebind."),
                               std::nullopt, CorvelEdge::bottom);
        QAbstractButton* clear = m_clearButtons.value(it.key());
        // An unbound action has nothing to clear: its button is disabled and its trash icon is
        // grey instead of red.
        clear->setEnabled(!binding.isUnbound());
        clear->setIcon(SettingsControls::symbolIcon(QStringLiteral("trash"), 11,
                                                    binding.isUnbound() ? SettingsControls::secondaryColor() : kRed));
    }
}

// m_gestureRows counts rows as they are added and is never reset; this method runs once, from the
// constructor.
QWidget* KeyboardSettingsTab::buildGesturesSection()
{
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (const ShortcutRow& entry : MouseGestureReference::rows()) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto* keys = new QLabel(entry.keys);
        keys->setTextFormat(Qt::PlainText);
        keys->setFont(Typography::mono(14));
        // A fixed key column keeps the action texts lined up across rows; longer key texts wrap
        // inside the 190 pixels.
        keys->setFixedWidth(190);
        keys->setWordWrap(true);
        keys->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        corvel::setTextColor(keys, kAccent);
        auto* action = new QLabel(entry.action);
        action->setTextFormat(Qt::PlainText);
        action->setFont(Typography::body(13));
        action->setWordWrap(true);
        action->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        corvel::setTextColor(action, SettingsControls::secondaryColor());
        layout->addWidget(keys, 0, Qt::AlignTop);
        layout->addWidget(action, 1, Qt::AlignTop);
        rows->addWidget(row);
        ++m_gestureRows;
    }
    auto* section = new GlassSection(QStringLiteral("Mouse & Modifier Gestures"), QStringLiteral("hand.draw"), content, true);
    section->setAccessibleName(QStringLiteral("Mouse & Modifier Gestures"));
    return section;
}

QWidget* KeyboardSettingsTab::buildMaintenanceSection()
{
    auto button = [](const QString& text, const QString& symbol) {
        auto* b = new QPushButton(SettingsControls::symbolIcon(symbol, 13), text);
        b->setAccessibleName(text);
        return b;
    };
    m_export = button(QStringLiteral("Export\u2026"), QStringLiteral("square.and.arrow.up"));
    CorvelTooltip::install(m_export, QStringLiteral("Save every keyboard shortcut in this list to a file."));
    connect(m_export, &QAbstractButton::clicked, this, &KeyboardSettingsTab::exportBindings);
    m_import = button(QStringLiteral("Import\u2026"), QStringLiteral("square.and.arrow.down"));
    CorvelTooltip::install(m_import, QStringLiteral("Load keyboard shortcuts from a previously exported file. Actions "
                                                    "the file doesn't mention keep their default."));
    connect(m_import, &QAbstractButton::clicked, this, &KeyboardSettingsTab::importBindings);
    m_reset = button(QStringLiteral("Reset all to defaults"), QStringLiteral("arrow.counterclockwise"));
    m_reset->setStyleSheet(QStringLiteral("QPushButton { color: rgb(255,69,58); }"));
    connect(m_reset, &QAbstractButton::clicked, this, &KeyboardSettingsTab::showResetConfirm);
    return SettingsControls::row({ m_export, m_import, nullptr, m_reset });
}

// No pending rebind means the key is free to take, so it is bound at once. Otherwise the proposal
// is stored, where pendingRebind exposes it, and the decision waits for the alert.
void KeyboardSettingsTab::handleCaptured(const Shortcut& shortcut, ShortcutAction action)
{
    std::optional<PendingRebind> pending = RebindAdvisor::pendingRebind(shortcut, action, m_center);
    if (!pending) {
        m_center.setBinding(shortcut, action);
        return;
    }
    m_pendingRebind = std::move(pending);
    showPendingRebind();
}

// Only one alert is tracked: a previous one is scheduled for deletion before the new one takes the
// slot. WA_DeleteOnClose makes the box free itself when closed, and the QPointer then reads null.
// open() returns at once, so each caller reacts through finished.
void KeyboardSettingsTab::presentAlert(QMessageBox* alert)
{
    if (m_alert)
        m_alert->deleteLater();
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    m_alert = alert;
    alert->open();
}

void KeyboardSettingsTab::showPendingRebind()
{
    // Copied by value because the finished handler needs the shortcut and action after
    // m_pendingRebind has been reset.
    const PendingRebind pending = *m_pendingRebind;
    auto* alert = new QMessageBox(QMessageBox::Warning, pending.title(), pending.title(), QMessageBox::NoButton, this);
    alert->setInformativeText(pending.explanation());
    QPushButton* rebind = alert->addButton(QStringLiteral("Rebind Anyway"), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(QMessageBox::Cancel);
    // Cancel is the safe default: Return does not take the key from another action.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    // finished fires however the box closes, Escape included; only a click on Rebind Anyway writes
    // the binding, and the pending proposal is cleared in every case.
    connect(alert, &QMessageBox::finished, this, [this, alert, rebind, pending]() {
        if (alert->clickedButton() == rebind)
            m_center.setBinding(pending.shortcut, pending.action);
        m_pendingRebind.reset();
    });
    presentAlert(alert);
}

void KeyboardSettingsTab::showResetConfirm()
{
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Reset all shortcuts?"),
                                  QStringLiteral("Reset all shortcuts?"), QMessageBox::NoButton, this);
    alert->setInformativeText(QStringLiteral("Restores every action in this list to its default keyboard binding."));
    QPushButton* cancel = alert->addButton(QMessageBox::Cancel);
    // As in the rebind alert, Cancel is both the default and the escape button, so only an
    // explicit click on Reset restores the defaults.
    QPushButton* reset = alert->addButton(QStringLiteral("Reset"), QMessageBox::DestructiveRole);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    connect(alert, &QMessageBox::finished, this, [this, alert, reset]() {
        if (alert->clickedButton() == reset)
            m_center.resetToDefaults();
    });
    presentAlert(alert);
}

void KeyboardSettingsTab::showResult(const QString& title, const QString& message)
{
    // Kept until the box closes, so resultAlert reports the title and message currently shown.
    m_resultAlert = ResultAlert { title, message };
    auto* alert = new QMessageBox(QMessageBox::Information, title, title, QMessageBox::Ok, this);
    alert->setInformativeText(message);
    connect(alert, &QMessageBox::finished, this, [this]() { m_resultAlert.reset(); });
    presentAlert(alert);
}

// QSaveFile writes to a temporary file and commit replaces the target only if every step
// succeeded. A failed open, a short write or a failed commit shows the error and leaves any
// earlier file in place. The success message counts every action, not just those the filter shows.
void KeyboardSettingsTab::exportBindings()
{
    const std::optional<QString> location = m_savePanel(this, ShortcutEditorModel::proposedExportFileName);
    if (!location)
        return;
    QSaveFile file(*location);
    const QByteArray data = m_center.exportedData();
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        showResult(QStringLiteral("Export failed"), file.errorString());
        return;
    }
    showResult(QStringLiteral("Shortcuts exported"),
               ShortcutEditorModel::exportMessage(int(ShortcutActions::allCases().size()), QFileInfo(*location).fileName()));
}

// An unreadable file and an ImportError thrown by the centre both end in an "Import failed" alert;
// on success the summary from importBindings becomes the message.
void KeyboardSettingsTab::importBindings()
{
    const std::optional<QString> location = m_openPanel(this);
    if (!location)
        return;
    QFile file(*location);
    if (!file.open(QIODevice::ReadOnly)) {
        showResult(QStringLiteral("Import failed"), file.errorString());
        return;
    }
    const QByteArray data = file.readAll();
    try {
        const ShortcutCenter::ImportSummary summary = m_center.importBindings(data);
        showResult(QStringLiteral("Shortcuts imported"),
                   ShortcutEditorModel::importMessage(summary, QFileInfo(*location).fileName()));
    } catch (const ShortcutCenter::ImportError& error) {
        showResult(QStringLiteral("Import failed"), error.message());
    }
}
