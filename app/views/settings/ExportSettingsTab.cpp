/*
 * Edits export defaults. The default folder path and the timestamp switch live in UserDefaults;
 * the three keyword switches and the two frame handles live in AppState. Each control writes to
 * its store as the user edits and redraws on that store's change signal. It compares first, so its
 * own write does not reset the text being typed. The folder panel is a replaceable function whose
 * built-in form is a modal directory dialog.
 */
#include "views/settings/ExportSettingsTab.h"

#include "CorvelStyledButton.h"
#include "core/UserDefaults.h"
#include "model/AppState.h"
#include "settings/SettingsKeys.h"
#include "views/components/GhostButtonStyle.h"
#include "views/settings/SettingsControls.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace {
// Runs a blocking directory picker; a cancel or an empty selection yields no value, otherwise the
// first selected path is returned.
std::optional<QString> askForFolder(QWidget* parent)
{
    QFileDialog panel(parent);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly, true);
    panel.setWindowTitle(QStringLiteral("Default export location"));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().constFirst();
}
}

ExportSettingsTab::ExportSettingsTab(AppState& state, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_defaults(defaults)
    , m_folderPanel(askForFolder)
{
    using namespace SettingsControls;
    using F = AppState::Field;

    m_path = new QLineEdit;
    m_path->setPlaceholderText(QStringLiteral("Path"));
    m_path->setAccessibleName(QStringLiteral("Default export location"));
    m_path->setMinimumWidth(280);
    m_path->setText(SettingsKeys::string(defaults, SettingsKeys::defaultExportPath));
    // textEdited fires only on user typing, so the setText below does not write back; every
    // keystroke is stored.
    connect(m_path, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_defaults.set(SettingsKeys::defaultExportPath, text); });
    connect(&defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key != SettingsKeys::defaultExportPath)
            return;
        const QString stored = SettingsKeys::string(m_defaults, SettingsKeys::defaultExportPath);
        // Skipping an equal value keeps setText from moving the cursor while the user types in
        // this field.
        if (m_path->text() != stored)
            m_path->setText(stored);
    });
    auto* choose = new corvel::CorvelStyledButton(std::make_shared<GhostButtonStyle>(), QStringLiteral("Choose..."));
    choose->setAccessibleName(QStringLiteral("Choose..."));
    connect(choose, &QAbstractButton::clicked, this, &ExportSettingsTab::chooseExportFolder);
    m_choose = choose;
    m_timestamp = defaultsToggle(QStringLiteral("Include timestamp in filename"), SettingsKeys::includeTimestamp, defaults);

    m_zusatztitel = stateToggle(
        QStringLiteral("Include Additional-Title Keywords"), state, F::includeZusatztitelDefault,
        [&state]() { return state.includeZusatztitelDefault(); }, [&state](bool on) { state.setIncludeZusatztitelDefault(on); });
    m_actionCut = stateToggle(
        QStringLiteral("Include Action Cut Keyword"), state, F::includeActionCutDefault,
        [&state]() { return state.includeActionCutDefault(); }, [&state](bool on) { state.setIncludeActionCutDefault(on); });
    m_markRejected = stateToggle(
        QStringLiteral("Mark Outside Action Cut as Rejected"), state, F::markRejectedOutsideActionCutDefault,
        [&state]() { return state.markRejectedOutsideActionCutDefault(); },
        [&state](bool on) { state.setMarkRejectedOutsideActionCutDefault(on); });
    m_startHandle = handleField(
        QStringLiteral("Start Handle"), [&state]() { return state.keywordHandleStartFramesDefault(); },
        [&state](int v) { state.setKeywordHandleStartFramesDefault(v); }, int(F::keywordHandleStartFramesDefault));
    m_endHandle = handleField(
        QStringLiteral("End Handle"), [&state]() { return state.keywordHandleEndFramesDefault(); },
        [&state](int v) { state.setKeywordHandleEndFramesDefault(v); }, int(F::keywordHandleEndFramesDefault));

    // Makes a fresh label on each call, because one widget can sit in only one layout.
    auto frames = []() {
        QLabel* label = caption(QStringLiteral("frames"));
        label->setWordWrap(false);
        return label;
    };
    QWidget* handles = row({ row({ subheadline(QStringLiteral("Start Handle:")), m_startHandle, frames() }, 6),
                             row({ subheadline(QStringLiteral("End Handle:")), m_endHandle, frames() }, 6), nullptr },
                           16);

    fillTabPage(
        this,
        { section(QStringLiteral("Export Defaults"), QStringLiteral("square.and.arrow.up"),
                  { row({ subheadline(QStringLiteral("Default export location:")), m_path, m_choose, nullptr }), m_timestamp }),
          section(QStringLiteral("Keyword Export Defaults"), QStringLiteral("tag"),
                  { caption(QStringLiteral("Used whenever the Export sheet opens without a preset selected. Named presets "
                                           "(in the Export sheet itself) can override these per project.")),
                    m_zusatztitel, m_actionCut, m_markRejected,
                    caption(QStringLiteral("Adds a Rejected rating to every region outside Action Cut on export.")),
                    handles }) });
}

QLineEdit* ExportSettingsTab::handleField(const QString& name, std::function<int()> read, std::function<void(int)> write,
                                          int field)
{
    auto* edit = new QLineEdit;
    edit->setAccessibleName(name);
    edit->setPlaceholderText(QStringLiteral("0"));
    edit->setFixedWidth(50);
    // Formats with the default locale, so 1000 may show as "1,000"; toInt parses that form back.
    auto show = [edit, read]() { edit->setText(QLocale().toString(read())); };
    show();
    // A whole number in the user's locale is taken as typed; anything else is put back.
    auto commit = [edit, read, write, show]() {
        bool ok = false;
        const int value = QLocale().toInt(edit->text().trimmed(), &ok);
        // A valid number is written as soon as it differs from the stored one; invalid text is
        // left alone while focused, so half-typed input survives.
        if (ok && value != read())
            write(value);
        else if (!ok && !edit->hasFocus())
            show();
    };
    connect(edit, &QLineEdit::textEdited, edit, commit);
    // When editing finishes, the field is redrawn from the stored value, which puts back any
    // invalid text.
    connect(edit, &QLineEdit::editingFinished, edit, [edit, commit, show]() {
        commit();
        show();
        Q_UNUSED(edit);
    });
    connect(&m_state, &AppState::changed, edit, [edit, read, field, show](AppState::Field changed) {
        if (int(changed) != field)
            return;
        bool ok = false;
        // Redraws only when the text does not already parse to the stored value: typing "12"
        // writes 12, the change signal then sees 12 equal to 12, and the caret stays put.
        if (QLocale().toInt(edit->text().trimmed(), &ok) != read() || !ok)
            show();
    });
    return edit;
}

void ExportSettingsTab::chooseExportFolder()
{
    const std::optional<QString> folder = m_folderPanel(this);
    if (!folder)
        return;
    // The path field picks this up through its UserDefaults change handler.
    m_defaults.set(SettingsKeys::defaultExportPath, *folder);
}
