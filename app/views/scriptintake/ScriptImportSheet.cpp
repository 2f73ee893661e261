/*
 * Builds a modal sheet that plans a script import against the current app state, lists each
 * planned scene with a check box, and reports the outcome through one of two callbacks. The
 * constructor computes the plan and a default selection, then builds the header, the scrolling
 * scene list, the notes and the footer. Each tick edits m_selected and calls refresh, which
 * rewrites the summary and enables Import only while something is ticked. m_finished guards both
 * exits so that at most one callback fires: Import accepts and passes a copy of the selection to
 * onImport, while Cancel, Escape or closing the window go through reject and call onCancel.
 */
#include "views/scriptintake/ScriptImportSheet.h"

#include "CorvelColor.h"
#include "model/AppState.h"
#include "scriptintake/ScriptImportSummary.h"
#include "views/scriptintake/IntakeViewKit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace Color = corvel::Color;

ScriptImportSheet::ScriptImportSheet(const AppState& appState, const ScriptTransferDocument& document,
                                     std::function<void(const QSet<QString>&)> onImport, std::function<void()> onCancel,
                                     QWidget* parent)
    : QDialog(parent)
    , m_document(document)
    , m_onImport(std::move(onImport))
    , m_onCancel(std::move(onCancel))
{
    setWindowTitle(QStringLiteral("Import Script"));
    setAccessibleName(QStringLiteral("Import Script"));
    setFixedWidth(520);
    // The plan is computed once, from the document and the app state as they are at construction.
    // The rows, notes and summary all read this same plan, so later changes to the app state do
    // not show in an open sheet.
    m_plan = ScriptTransfer::plan(document, appState);
    m_selected = ScriptImportSummary::defaultSelection(*m_plan);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(4);
    header->addWidget(IntakeViewKit::label(QStringLiteral("Import Script"), 14, CorvelFontWeight::demiBold, Color::primary(), this));
    QLabel* origin = IntakeViewKit::label(ScriptImportSummary::originLine(document), 11, CorvelFontWeight::regular,
                                          Color::corvelTextSecondary(), this);
    origin->setWordWrap(true);
    header->addWidget(origin);
    column->addLayout(header);
    column->addWidget(IntakeViewKit::divider(this, 0));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(160);
    scroll->setMaximumHeight(320);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(4);
    // One row per planned scene, in plan order. Each box starts ticked when the default selection
    // holds its scene, and it is appended to m_boxes in the same order as the rows.
    for (const ScriptTransfer::SceneOutcome& outcome : m_plan->scenes) {
        auto* row = new QHBoxLayout;
        auto* box = new QCheckBox(list);
        box->setAccessibleName(QStringLiteral("Scene ") + outcome.scene);
        box->setChecked(m_selected.contains(outcome.scene));
        // The scene name is copied so the lambda holds its own value rather than a reference into
        // the plan. A toggle edits m_selected first and then refreshes, so the summary and the
        // Import button always match the ticks.
        const QString scene = outcome.scene;
        connect(box, &QCheckBox::toggled, this, [this, scene](bool on) {
            if (on)
                m_selected.insert(scene);
            else
                m_selected.remove(scene);
            refresh();
        });
        row->addWidget(box, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(IntakeViewKit::label(QStringLiteral("Scene ") + outcome.scene, 12, CorvelFontWeight::demiBold,
                                              Color::primary(), list));
        // Scenes that replace existing content, or that sit inside a merged scene, get an orange
        // description as a warning. All other scenes use the secondary text colour.
        QLabel* description = IntakeViewKit::label(ScriptImportSummary::describe(outcome), 11, CorvelFontWeight::regular,
                                                   outcome.isReplacement() || outcome.containingMergedScene
                                                       ? Color::orange()
                                                       : Color::corvelTextSecondary(),
                                                   list);
        description->setWordWrap(true);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        rows->addLayout(row);
        m_boxes.append(box);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll);

    auto* notes = new QVBoxLayout;
    notes->setContentsMargins(12, 0, 12, 4);
    notes->setSpacing(2);
    // Each note is added only when the summary returns a value, so an empty optional adds no row.
    if (const std::optional<QString> untouched = ScriptImportSummary::untouchedNote(*m_plan))
        notes->addWidget(IntakeViewKit::label(*untouched, 11, CorvelFontWeight::regular, Color::corvelTextSecondary(), this));
    if (const std::optional<QString> loose = ScriptImportSummary::untransferableNote(*m_plan)) {
        QLabel* note = IntakeViewKit::label(*loose, 11, CorvelFontWeight::regular, Color::orange(), this);
        note->setWordWrap(true);
        notes->addWidget(note);
    }
    column->addLayout(notes);
    column->addWidget(IntakeViewKit::divider(this, 0));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    m_summary = IntakeViewKit::label(QString(), 11, CorvelFontWeight::regular, Color::corvelTextSecondary(), this);
    footer->addWidget(m_summary);
    footer->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Cancel is kept from being an auto-default button, so Return keeps reaching Import, the
    // default button.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &ScriptImportSheet::reject);
    footer->addWidget(m_cancel);
    m_import = new QPushButton(QStringLiteral("Import"), this);
    m_import->setDefault(true);
    // The guard turns a click into a no-op when nothing is ticked or the sheet has already
    // finished, such as on a second click. The selection is copied and accept() runs before the
    // callback, so the dialog is already closed when onImport runs.
    connect(m_import, &QPushButton::clicked, this, [this]() {
        if (m_selected.isEmpty() || m_finished)
            return;
        m_finished = true;
        const QSet<QString> chosen = m_selected;
        accept();
        if (m_onImport)
            m_onImport(chosen);
    });
    footer->addWidget(m_import);
    column->addLayout(footer);
    // The first refresh sets the summary and the Import state for the default selection. For
    // example, an empty default selection leaves Import disabled from the start.
    refresh();
}

QString ScriptImportSheet::summaryText() const
{
    // Returns the label's current text, which is whatever the last refresh wrote.
    return m_summary->text();
}

void ScriptImportSheet::refresh()
{
    m_summary->setText(ScriptImportSummary::summary(m_plan, m_selected));
    m_import->setEnabled(!m_selected.isEmpty());
}

void ScriptImportSheet::reject()
{
    // Once Import has set m_finished, a later reject only closes the dialog and skips onCancel, so
    // each sheet reports a single outcome.
    if (m_finished) {
        QDialog::reject();
        return;
    }
    m_finished = true;
    QDialog::reject();
    if (m_onCancel)
        m_onCancel();
}
