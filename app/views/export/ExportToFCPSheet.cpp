/*
 * Builds the export dialog and keeps it in step with an ExportSheetState, which holds the options,
 * the preset list and the export result. The constructor creates that state and installs three
 * dialog callbacks: one picks a save path, one loads a corrected timeline and one names a preset.
 * It then builds the widgets and connects state changes, plus some AppState fields, to refresh.
 * Input flows one way into the state through its setters. refresh then writes every widget back
 * from the state, blocking signals where writing back would call a setter again. Export, preset
 * commands and the group picker also hand their work to the state.
 */
#include "views/export/ExportToFCPSheet.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelTooltip.h"
#include "CorvelTypography.h"
#include "editor/EditorState.h"
#include "editor/editing/ClipNavigation.h"
#include "export/ExportPresetManager.h"
#include "export/ExportSheetState.h"
#include "model/AppState.h"
#include "views/export/ClipGroupExportPicker.h"
#include "views/settings/SettingsControls.h"
#include "views/window/DividerRule.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFont systemFont(double size, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

// Labels use plain text, so markup characters in a text are shown literally; secondary applies the
// kit's secondary text colour.
QLabel* label(const QString& text, double size, QWidget* parent, bool secondary = false,
              QFont::Weight weight = QFont::Normal)
{
    auto* result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->setFont(systemFont(size, weight));
    if (secondary)
        corvel::setTextColor(result, corvel::Color::corvelTextSecondary());
    return result;
}

QWidget* rule(QWidget* parent)
{
    QWidget* line = DividerRule::make(parent);
    line->setFixedHeight(1);
    return line;
}

QCheckBox* toggle(const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setFont(systemFont(11));
    box->setAccessibleName(text);
    return box;
}

// Puts a tinted size-12 icon before an existing label inside a new holder; the layout makes the
// holder the label's parent, and the caller lays out the holder.
QWidget* symbolLabel(const QString& symbol, QLabel* text, const QColor& tint, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* icon = new corvel::CorvelIconImage(symbol, 12, holder);
    icon->setTint(tint);
    row->addWidget(icon);
    row->addWidget(text);
    return holder;
}

// Frame counts for the handle preset buttons, in button order; handlePresetButton looks buttons up
// by the same index.
constexpr int kHandlePresets[] = { 0, 12, 24, 48 };

}   // namespace

// editor may be null; then no clip groups are built and the clip count shown is zero.
ExportToFCPSheet::ExportToFCPSheet(AppState& appState, EditorState* editor, QWidget* parent, ExportPresetManager* presets)
    : QDialog(parent)
    , m_appState(appState)
    , m_editor(editor)
{
    // The state is a child of the sheet and uses the given preset manager, or the shared one when
    // presets is null.
    m_state = new ExportSheetState(appState, presets ? *presets : ExportPresetManager::shared(), this);
    // Returns no path when the save dialog is cancelled or gives back no file; the dialog proposes
    // a file name and adds the fcpxml suffix to a typed name that has none.
    m_chooseSaveLocation = [](QWidget* owner) -> std::optional<QString> {
        QFileDialog panel(owner, QStringLiteral("Choose where to save this FCPXML."));
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
        panel.setNameFilter(QStringLiteral("FCPXML (*.fcpxml)"));
        panel.setDefaultSuffix(QStringLiteral("fcpxml"));
        panel.selectFile(QStringLiteral("Keywords_Export.fcpxml"));
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
            return std::nullopt;
        return panel.selectedFiles().first();
    };
    m_chooseCorrectedTimeline = [](QWidget* owner) -> std::optional<QString> {
        // An empty path from the open dialog means it was cancelled and becomes nullopt.
        const QString path = QFileDialog::getOpenFileName(owner, QStringLiteral("Load XML"), QString(),
                                                          QStringLiteral("XML (*.fcpxml *.xml);;All files (*)"));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    m_askPresetName = [](QWidget* owner) -> std::optional<QString> {
        QInputDialog alert(owner);
        alert.setWindowTitle(QStringLiteral("Save Export Preset"));
        alert.setLabelText(QStringLiteral("Save Export Preset"));
        alert.setTextEchoMode(QLineEdit::Normal);
        alert.setOkButtonText(QStringLiteral("Save"));
        alert.setCancelButtonText(QStringLiteral("Cancel"));
        // The placeholder goes on the input dialog's own line edit, found as a child; if none is
        // found, the dialog simply has no placeholder.
        if (auto* field = alert.findChild<QLineEdit*>())
            field->setPlaceholderText(QStringLiteral("Preset name"));
        // Cancel gives nullopt; Save returns the typed text as it stands.
        if (alert.exec() != QDialog::Accepted)
            return std::nullopt;
        return alert.textValue();
    };
    setWindowTitle(QStringLiteral("Export to Final Cut Pro"));
    setAccessibleName(QStringLiteral("Export to Final Cut Pro"));
    // Fixed at 400 by 480; build sizes the scroll body from the same width.
    setFixedSize(400, 480);
    build();
    // Every state change redraws the whole sheet.
    connect(m_state, &ExportSheetState::changed, this, &ExportToFCPSheet::refresh);
    // Only the listed AppState fields affect what the sheet shows, so changes to other fields
    // cause no redraw.
    connect(&m_appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        if (field == F::timelineEdits || field == F::autoSequenceXML || field == F::isEventDirectMode
            || field == F::eventDirectResult || field == F::cachedSourceEventXML || field == F::eventDirectCaptions)
            refresh();
    });
    // The state's first appearance happens here, so a sheet driven without being shown works too.
    m_state->appear(m_editor ? ClipNavigation::buildClipGroups(*m_editor, {}) : QList<ClipGroup>());
}

ExportToFCPSheet::~ExportToFCPSheet() = default;

// The base class shows the dialog first. Each show passes an empty group list to appear, and only
// the constructor's call supplies groups built from the editor.
void ExportToFCPSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_state->appear({});   // later appearances: the options go back to the defaults
}

void ExportToFCPSheet::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* header = new QHBoxLayout();
    auto* icon = new corvel::CorvelIconImage(QStringLiteral("square.and.arrow.up"), 18, this);
    icon->setTint(corvel::Color::corvelAccent());
    header->addWidget(icon);
    header->addWidget(label(QStringLiteral("Export to Final Cut Pro"), 15, this, false, QFont::Bold));
    header->addStretch(1);
    // The close button rejects the dialog, the same as Cancel.
    auto* close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setAccessibleName(QStringLiteral("Close"));
    close->setIcon(SettingsControls::symbolIcon(QStringLiteral("xmark.circle.fill"), 15, corvel::Color::corvelTextSecondary()));
    corvel::CorvelTooltip::install(close, QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(rule(this));

    // The stale-captions warning row, which refresh shows only while AppState reports the captions
    // as stale.
    m_warningRow = new QWidget(this);
    auto* warningLayout = new QHBoxLayout(m_warningRow);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    warningLayout->setSpacing(8);
    auto* warningIcon = new corvel::CorvelIconImage(QStringLiteral("exclamationmark.triangle.fill"), 11, m_warningRow);
    warningIcon->setTint(corvel::Color::orange());
    warningLayout->addWidget(warningIcon, 0, Qt::AlignTop);
    m_warning = label(QStringLiteral("These captions come from an older version with a sound-sync bug, so these keywords "
                                     "would land in the wrong place. Run \u201CTranscribe Clips\u201D and Matching again first."),
                      11, m_warningRow);
    m_warning->setWordWrap(true);
    corvel::setTextColor(m_warning, corvel::Color::orange());
    warningLayout->addWidget(m_warning, 1);
    column->addWidget(m_warningRow);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 8, 0);
    bodyLayout->setSpacing(16);

    // Options group.
    auto* options = new QVBoxLayout();
    options->setSpacing(8);
    auto* summary = new QHBoxLayout();
    m_keywords = label(QString(), 13, body, true);
    m_keywords->setAccessibleName(QStringLiteral("Keywords to export"));
    m_browserClips = label(QString(), 13, body, true);
    m_browserClips->setAccessibleName(QStringLiteral("Browser clips to export"));
    summary->addWidget(symbolLabel(QStringLiteral("tag.fill"), m_keywords, corvel::Color::corvelTextSecondary(), body));
    summary->addStretch(1);
    summary->addWidget(symbolLabel(QStringLiteral("film"), m_browserClips, corvel::Color::corvelTextSecondary(), body));
    options->addLayout(summary);

    auto* presetsRow = new QHBoxLayout();
    presetsRow->setSpacing(8);
    m_presetsButton = new QToolButton(body);
    m_presetsButton->setPopupMode(QToolButton::InstantPopup);
    m_presetsButton->setAutoRaise(true);
    m_presetsButton->setFont(systemFont(11));
    m_presetsButton->setAccessibleName(QStringLiteral("Presets"));
    // The menu is cleared and rebuilt from presetMenuItems each time it opens, so it matches the
    // current presets. Divider items become separators, and every other item calls
    // choosePresetMenuItem with its title.
    auto* menu = new QMenu(m_presetsButton);
    connect(menu, &QMenu::aboutToShow, this, [this, menu]() {
        menu->clear();
        for (const ExportSheetState::MenuItem& item : m_state->presetMenuItems()) {
            if (item.kind == ExportSheetState::MenuItem::Kind::divider) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(item.title);
            connect(action, &QAction::triggered, this, [this, title = item.title]() { choosePresetMenuItem(title); });
        }
    });
    m_presetsButton->setMenu(menu);
    presetsRow->addWidget(m_presetsButton);
    presetsRow->addStretch(1);
    options->addLayout(presetsRow);

    // refresh hides this whole section when the state has no cached groups.
    m_scopeSection = new QWidget(body);
    auto* scope = new QVBoxLayout(m_scopeSection);
    scope->setContentsMargins(0, 0, 0, 0);
    scope->setSpacing(6);
    m_allClips = new QRadioButton(QStringLiteral("All Clips"), m_scopeSection);
    m_selectedGroups = new QRadioButton(QStringLiteral("Selected Clip Groups Only"), m_scopeSection);
    // The button group keeps the two radio buttons exclusive. Each writes the scope only when it
    // becomes checked, so the other button's unchecking is ignored.
    auto* scopeButtons = new QButtonGroup(m_scopeSection);
    for (QRadioButton* button : { m_allClips, m_selectedGroups }) {
        button->setFont(systemFont(11));
        button->setAccessibleName(button->text());
        scopeButtons->addButton(button);
        scope->addWidget(button);
    }
    connect(m_allClips, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_state->setClipScope(ExportClipScope::allClips);
    });
    connect(m_selectedGroups, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_state->setClipScope(ExportClipScope::selectedGroups);
    });
    // The group count and the picker button, shown only while the scope is selected groups.
    m_scopeDetails = new QWidget(m_scopeSection);
    auto* details = new QVBoxLayout(m_scopeDetails);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(6);
    auto* countRow = new QHBoxLayout();
    countRow->setSpacing(8);
    m_scopeCount = label(QString(), 10, m_scopeDetails);
    m_scopeCount->setAccessibleName(QStringLiteral("Chosen clip groups"));
    countRow->addWidget(m_scopeCount);
    countRow->addStretch(1);
    m_chooseGroups = new QPushButton(QStringLiteral("Choose Groups\u2026"), m_scopeDetails);
    m_chooseGroups->setFont(systemFont(11));
    m_chooseGroups->setAccessibleName(QStringLiteral("Choose Groups\u2026"));
    m_chooseGroups->setAutoDefault(false);
    connect(m_chooseGroups, &QPushButton::clicked, this, [this]() { showGroupPicker(); });
    countRow->addWidget(m_chooseGroups);
    details->addLayout(countRow);
    auto* scopeNote = label(QStringLiteral("Only these clips are written to the FCPXML \u2014 the others are not sent to Final "
                                           "Cut Pro at all, so a later export of the remaining scenes cannot duplicate them."),
                            10, m_scopeDetails, true);
    scopeNote->setWordWrap(true);
    details->addWidget(scopeNote);
    scope->addWidget(m_scopeDetails);
    options->addWidget(m_scopeSection);

    m_zusatztitel = toggle(QStringLiteral("Include Additional-Title Keywords"), body);
    options->addWidget(m_zusatztitel);
    options->addWidget(label(QStringLiteral("Exported as keyword markers, not FCP titles."), 10, body, true));
    m_actionCut = toggle(QStringLiteral("Include Action Cut Keyword"), body);
    options->addWidget(m_actionCut);
    m_reject = toggle(QStringLiteral("Mark Outside Action Cut as Rejected"), body);
    options->addWidget(m_reject);
    options->addWidget(label(QStringLiteral("Adds a Rejected rating to every region outside Action Cut."), 10, body, true));
    // Each check box writes straight to its state setter; refresh blocks these signals when it
    // writes the boxes back.
    connect(m_zusatztitel, &QCheckBox::toggled, m_state, &ExportSheetState::setIncludeZusatztitel);
    connect(m_actionCut, &QCheckBox::toggled, m_state, &ExportSheetState::setIncludeActionCut);
    connect(m_reject, &QCheckBox::toggled, m_state, &ExportSheetState::setMarkRejectedOutsideActionCut);
    bodyLayout->addLayout(options);
    bodyLayout->addWidget(rule(body));

    // Handles group.
    auto* handles = new QVBoxLayout();
    handles->setSpacing(8);
    handles->addWidget(label(QStringLiteral("Keyword Handles"), 12, body, false, QFont::DemiBold));
    handles->addWidget(label(QStringLiteral("Extend keywords beyond boundaries to include handles."), 11, body, true));
    auto* fields = new QHBoxLayout();
    fields->setSpacing(16);
    // Builds the start field first, then the end field; isStart picks the member that receives the
    // field and the handle the edits go to.
    for (const bool isStart : { true, false }) {
        const QString title = isStart ? QStringLiteral("Start Handle") : QStringLiteral("End Handle");
        auto* fieldColumn = new QVBoxLayout();
        fieldColumn->setSpacing(4);
        fieldColumn->addWidget(label(title, 10, body, true));
        auto* row = new QHBoxLayout();
        auto* field = new QLineEdit(body);
        field->setFixedWidth(50);
        field->setPlaceholderText(QStringLiteral("0"));
        field->setAccessibleName(title);
        (isStart ? m_startHandle : m_endHandle) = field;
        // textEdited fires only for user typing, not for the setText in refresh, so writing a
        // value back does not loop into the state.
        connect(field, &QLineEdit::textEdited, this, [this, isStart](const QString& text) { handleEdited(isStart, text); });
        connect(field, &QLineEdit::editingFinished, this, [this, field]() {
            // Focus is cleared before refresh because refresh leaves a focused field alone; in
            // this order a rejected text is replaced at once.
            field->clearFocus();
            refresh();   // a text that is no whole number ≥ 0 shows the kept value again
        });
        row->addWidget(field);
        row->addWidget(label(QStringLiteral("frames"), 10, body, true));
        fieldColumn->addLayout(row);
        fields->addLayout(fieldColumn);
    }
    fields->addStretch(1);
    handles->addLayout(fields);
    auto* handlePresets = new QHBoxLayout();
    handlePresets->setSpacing(6);
    handlePresets->addWidget(label(QStringLiteral("Presets:"), 10, body, true));
    // Each button is labelled with its frame count and a trailing f, for example 24f, and sets
    // both handles to that count.
    for (int frames : kHandlePresets) {
        auto* button = new QPushButton(QStringLiteral("%1f").arg(frames), body);
        button->setFont(systemFont(10));
        button->setAccessibleName(QStringLiteral("%1f").arg(frames));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, frames]() { m_state->setBothHandles(frames); });
        handlePresets->addWidget(button);
        // Appended in kHandlePresets order, which handlePresetButton relies on.
        m_handlePresets.append(button);
    }
    handlePresets->addStretch(1);
    handles->addLayout(handlePresets);
    bodyLayout->addLayout(handles);
    bodyLayout->addWidget(rule(body));

    // Corrected timeline.
    auto* corrected = new QVBoxLayout();
    corrected->setSpacing(6);
    corrected->addWidget(label(QStringLiteral("Corrected Timeline (optional)"), 11, body, false, QFont::Medium));
    auto* correctedRow = new QHBoxLayout();
    m_correctedLabel = label(QString(), 10, body);
    correctedRow->addWidget(m_correctedLabel);
    correctedRow->addStretch(1);
    m_loadXML = new QPushButton(body);
    m_loadXML->setFont(systemFont(11));
    m_loadXML->setAutoDefault(false);
    connect(m_loadXML, &QPushButton::clicked, this, &ExportToFCPSheet::loadCorrectedTimeline);
    correctedRow->addWidget(m_loadXML);
    corrected->addLayout(correctedRow);
    bodyLayout->addLayout(corrected);

    m_result = label(QString(), 11, body);
    m_result->setWordWrap(true);
    m_result->setAlignment(Qt::AlignCenter);
    m_result->setMargin(8);
    m_result->setAccessibleName(QStringLiteral("Export result"));
    // The result can be selected with the mouse, so a message can be copied.
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bodyLayout->addWidget(m_result);
    bodyLayout->addStretch(1);
    // The body follows the sheet's fixed width; long texts wrap instead of widening it.
    body->setFixedWidth(400 - 40 - 18);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    // Footer.
    auto* footer = new QHBoxLayout();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_cancel);
    footer->addStretch(1);
    m_saveToDisk = new QPushButton(SettingsControls::symbolIcon(QStringLiteral("square.and.arrow.down"), 12, QColor(235, 235, 240)),
                                   QStringLiteral("Save to Disk\u2026"), this);
    m_saveToDisk->setAccessibleName(QStringLiteral("Save to Disk\u2026"));
    m_saveToDisk->setAutoDefault(false);
    // Both export buttons go through runExport and differ only in destination.
    connect(m_saveToDisk, &QPushButton::clicked, this, [this]() { runExport(ExportDestination::disk); });
    footer->addWidget(m_saveToDisk);
    m_export = new QPushButton(SettingsControls::symbolIcon(QStringLiteral("square.and.arrow.up.fill"), 12, Qt::white),
                               QStringLiteral("Export FCPXML"), this);
    m_export->setAccessibleName(QStringLiteral("Export FCPXML"));
    // Cancel and Save to Disk are not auto-default, so Return triggers this default button.
    m_export->setDefault(true);
    connect(m_export, &QPushButton::clicked, this, [this]() { runExport(ExportDestination::finalCut); });
    footer->addWidget(m_export);
    column->addLayout(footer);
}

void ExportToFCPSheet::refresh()
{
    // Reads everything from the state on each call, so running it again changes nothing when the
    // state is the same.
    const ExportSheetState& s = *m_state;
    m_warningRow->setVisible(m_appState.eventDirectCaptionsAreStale());
    // Without an editor, 0 is passed as the editor's clip count.
    const int editorClips = m_editor ? int(m_editor->clips().size()) : 0;
    m_keywords->setText(ExportSheetFigures::keywordsText(s.stats().total()));
    m_browserClips->setText(ExportSheetFigures::browserClipsText(s.browserClipCount(editorClips)));
    m_presetsButton->setText(s.presetsMenuLabel());

    m_scopeSection->setVisible(!s.cachedGroups().isEmpty());
    const bool groups = s.clipScope() == ExportClipScope::selectedGroups;
    {
        // Signals are blocked while the radio button is checked, so writing the state back does
        // not call setClipScope again.
        const QSignalBlocker all(m_allClips), chosen(m_selectedGroups);
        (groups ? m_selectedGroups : m_allClips)->setChecked(true);
    }
    m_scopeDetails->setVisible(groups);
    m_scopeCount->setText(s.scopeCountText());
    corvel::setTextColor(m_scopeCount, s.scopeCountIsWarning() ? corvel::Color::orange() : corvel::Color::corvelTextSecondary());
    m_scopeCount->setProperty("warning", s.scopeCountIsWarning());

    // These blockers last until the function ends, so the three check boxes are written without
    // calling their setters.
    const QSignalBlocker z(m_zusatztitel), a(m_actionCut), r(m_reject);
    m_zusatztitel->setChecked(s.includeZusatztitel());
    m_actionCut->setChecked(s.includeActionCut());
    m_reject->setChecked(s.markRejectedOutsideActionCut());
    // A field shows its handle unless it is being typed in or already reads that number.
    const QLocale locale;
    // For a stored value of 24, an unfocused field reading 24 is left as it is, a field reading
    // abc or 12 is reset to the locale's form of 24, and a field being typed in is not rewritten.
    const auto showHandle = [&locale](QLineEdit* field, int frames) {
        if (!field->hasFocus() && ExportSheetState::parseHandle(field->text(), locale) != std::optional<int>(frames))
            field->setText(locale.toString(frames));
    };
    showHandle(m_startHandle, s.handleStartFrames());
    showHandle(m_endHandle, s.handleEndFrames());

    // The label and the button text switch together once a corrected file is loaded, and the
    // button's accessible name follows its text.
    if (s.updatedXMLLoaded()) {
        m_correctedLabel->setText(QStringLiteral("\u2713 Corrected XML loaded"));
        m_correctedLabel->setFont(systemFont(11));
        corvel::setTextColor(m_correctedLabel, corvel::Color::green());
        m_loadXML->setText(QStringLiteral("Choose Different..."));
    } else {
        m_correctedLabel->setText(QStringLiteral("If you corrected the timeline in FCP"));
        m_correctedLabel->setFont(systemFont(10));
        corvel::setTextColor(m_correctedLabel, corvel::Color::corvelTextSecondary());
        m_loadXML->setText(QStringLiteral("Load XML"));
    }
    m_loadXML->setAccessibleName(m_loadXML->text());

    // The result appears only when the state holds one. An error is shown in red on a 10 percent
    // red fill, and any other result in green on a green fill.
    m_result->setVisible(s.exportResult().has_value());
    if (s.exportResult()) {
        const bool error = ExportSheetFigures::resultIsError(*s.exportResult());
        const QColor colour = error ? corvel::Color::red() : corvel::Color::green();
        QColor fill = colour;
        fill.setAlphaF(0.1);
        m_result->setText(*s.exportResult());
        // The fill goes into the style sheet as separate channels plus the alpha fraction, so 10
        // percent opacity is written as 0.1.
        m_result->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: 6px; }")
                                    .arg(colour.name())
                                    .arg(fill.red())
                                    .arg(fill.green())
                                    .arg(fill.blue())
                                    .arg(fill.alphaF()));
        m_result->setProperty("error", error);
    }
    // Both export buttons share one availability check; while an export runs, the Export button
    // reads Exporting....
    const bool unavailable = s.exportIsUnavailable();
    m_saveToDisk->setEnabled(!unavailable);
    m_export->setEnabled(!unavailable);
    m_export->setText(s.isExporting() ? QStringLiteral("Exporting...") : QStringLiteral("Export FCPXML"));
}

void ExportToFCPSheet::handleEdited(bool start, const QString& text)
{
    // Text that parseHandle rejects leaves the stored value unchanged. The field keeps the typed
    // text until editing finishes, and then refresh writes the value back.
    const std::optional<int> value = ExportSheetState::parseHandle(text, QLocale());
    if (!value)
        return;
    if (start)
        m_state->setHandleStartFrames(*value);
    else
        m_state->setHandleEndFrames(*value);
}

// Pairs each button with kHandlePresets by index, so a frame count other than 0, 12, 24 or 48
// gives null.
QPushButton* ExportToFCPSheet::handlePresetButton(int frames) const
{
    for (int i = 0; i < m_handlePresets.size(); ++i) {
        if (kHandlePresets[i] == frames)
            return m_handlePresets[i];
    }
    return nullptr;
}

void ExportToFCPSheet::runExport(ExportDestination destination)
{
    // Does nothing while the state reports export as unavailable, the same test that disables the
    // buttons.
    if (m_state->exportIsUnavailable())
        return;
    // The chooser gets the sheet through a QPointer, so if the sheet is gone when a path is asked
    // for, the owner is null; without a chooser no path is returned.
    QPointer<ExportToFCPSheet> self(this);
    ExportRun::run(m_state, m_editor, destination, [self, chooser = m_chooseSaveLocation]() -> std::optional<QString> {
        return chooser ? chooser(self.data()) : std::nullopt;
    });
}

// Lists the titles the presets menu would show, with a dash for each divider.
QStringList ExportToFCPSheet::presetMenuTitles() const
{
    QStringList titles;
    for (const ExportSheetState::MenuItem& item : m_state->presetMenuItems())
        titles.append(item.kind == ExportSheetState::MenuItem::Kind::divider ? QStringLiteral("-") : item.title);
    return titles;
}

// Acts on the first non-divider item whose title matches and returns true; with no match it
// returns false and changes nothing.
bool ExportToFCPSheet::choosePresetMenuItem(const QString& title)
{
    using Kind = ExportSheetState::MenuItem::Kind;
    for (const ExportSheetState::MenuItem& item : m_state->presetMenuItems()) {
        if (item.kind == Kind::divider || item.title != title)
            continue;
        switch (item.kind) {
        case Kind::preset:
            // Every preset with the item's id is applied; if none has it, nothing is applied but
            // true is still returned.
            for (const ExportPreset& preset : m_state->presetManager().presets()) {
                if (preset.id == item.presetId)
                    m_state->applyPreset(preset);
            }
            break;
        case Kind::saveCurrent:
            askAndSavePreset();
            break;
        case Kind::update:
            m_state->updateSelectedPreset();
            break;
        case Kind::remove:
            m_state->deleteSelectedPreset();
            break;
        case Kind::setAppDefault:
            m_state->setCurrentAsAppDefault();
            break;
        case Kind::divider:
            break;
        }
        return true;
    }
    return false;
}

void ExportToFCPSheet::askAndSavePreset()
{
    // beginSavePreset runs before the name is asked for. The preset is saved only when a name
    // comes back, and with no asker installed no name does.
    m_state->beginSavePreset();
    if (const std::optional<QString> name = m_askPresetName ? m_askPresetName(this) : std::nullopt)
        m_state->savePreset(*name);
}

ClipGroupExportPicker* ExportToFCPSheet::groupPicker() const
{
    // Null once the picker has closed, since it deletes itself on close.
    return m_picker.data();
}

ClipGroupExportPicker* ExportToFCPSheet::showGroupPicker()
{
    // While a picker is still open, that picker is returned instead of a second one.
    if (m_picker)
        return m_picker;
    // The picker gets the cached groups and the completed group ids as they are now. The selection
    // is read and written through the state, so each click in the picker changes the sheet's
    // selection at once.
    auto* picker = new ClipGroupExportPicker(
        m_state->cachedGroups(), m_appState.completedClipGroups(), [this]() { return m_state->selectedGroupIDs(); },
        [this](const QSet<QString>& ids) { m_state->setSelectedGroupIDs(ids); }, this);
    // Deleted on close, which also empties m_picker.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker = picker;
    // open() shows the picker window-modal and returns at once, so the picker is returned while it
    // is still open.
    picker->open();
    return picker;
}

void ExportToFCPSheet::loadCorrectedTimeline()
{
    // A cancelled choice loads nothing.
    if (const auto path = m_chooseCorrectedTimeline ? m_chooseCorrectedTimeline(this) : std::nullopt)
        m_state->loadCorrectedTimeline(*path);
}
