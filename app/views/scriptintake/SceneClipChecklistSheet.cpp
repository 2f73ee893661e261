/*
 * Rebuilds its whole body from SceneClipChecklist::derive on every refresh. The body shows a row
 * count in the header, then either an empty-state note or up to two warnings above a scrolling
 * list of clip rows. Each row's icon and colours depend on whether its scene was recognised and
 * whether the screenplay has it. A recognised scene that is not yet selected gets an "Add" button.
 * Both that button and the manual field go through onToggleScene. Alongside the widgets, refresh
 * records the warning texts, row texts and Add buttons that the getters return.
 */
#include "views/scriptintake/SceneClipChecklistSheet.h"

#include "CorvelColor.h"
#include "model/AppState.h"
#include "scriptintake/SceneClipChecklist.h"
#include "views/scriptintake/IntakeViewKit.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace Color = corvel::Color;

// The sheet never writes AppState itself. Selection changes go only through onToggleScene, and the
// redraw comes back through AppState's changed signal.
SceneClipChecklistSheet::SceneClipChecklistSheet(AppState& appState, std::function<void(const QString&)> onToggleScene,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_appState(&appState)
    , m_onToggleScene(std::move(onToggleScene))
{
    setMinimumSize(480, 480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->addWidget(IntakeViewKit::label(QStringLiteral("Detected Clips"), 14, CorvelFontWeight::demiBold, Color::primary(), this));
    m_count = IntakeViewKit::label(QString(), 12, CorvelFontWeight::regular, Color::corvelTextSecondary(), this);
    header->addWidget(m_count);
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(IntakeViewKit::divider(this));

    // The holder widget stays for the sheet's lifetime; refresh empties and refills only its
    // layout.
    auto* bodyHolder = new QWidget(this);
    m_body = new QVBoxLayout(bodyHolder);
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bodyHolder, 1);
    column->addWidget(IntakeViewKit::divider(this));

    auto* manual = new QHBoxLayout;
    manual->setContentsMargins(16, 12, 16, 12);
    manual->setSpacing(8);
    manual->addWidget(IntakeViewKit::label(QStringLiteral("Add scene manually:"), 12, CorvelFontWeight::regular,
                                           Color::corvelTextSecondary(), this));
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("e.g. 42 or 14A"));
    m_field->setFixedWidth(120);
    m_field->setAccessibleName(QStringLiteral("Scene to add"));
    // Return in the field and the Add button share addManualScene.
    connect(m_field, &QLineEdit::returnPressed, this, &SceneClipChecklistSheet::addManualScene);
    manual->addWidget(m_field);
    m_add = IntakeViewKit::button(QStringLiteral("Add"), this);
    connect(m_add, &QAbstractButton::clicked, this, &SceneClipChecklistSheet::addManualScene);
    // Add is enabled only for non-blank text, so "   " leaves it disabled. It starts disabled
    // because the field starts empty.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) { m_add->setEnabled(!text.trimmed().isEmpty()); });
    m_add->setEnabled(false);
    manual->addWidget(m_add);
    manual->addStretch(1);
    column->addLayout(manual);

    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        // Only fields that feed the derived checklist trigger a redraw.
        if (field == F::selectedScenes || field == F::availableScenes || field == F::detectedScenesFromClips
            || field == F::eventDirectResult)
            refresh();
    });
    refresh();
}

QString SceneClipChecklistSheet::headerCountText() const
{
    return m_count->text();
}

QStringList SceneClipChecklistSheet::warningTexts() const
{
    return m_warnings;
}

QList<QStringList> SceneClipChecklistSheet::rowTexts() const
{
    return m_rows;
}

void SceneClipChecklistSheet::refresh()
{
    if (!m_appState)
        return;
    // The recorded lists are emptied together with the layout, so the getters only ever describe
    // the current draw.
    IntakeViewKit::clear(m_body);
    m_warnings.clear();
    m_rows.clear();
    m_rowButtons.clear();
    const SceneClipChecklist list = SceneClipChecklist::derive(*m_appState);
    // Counts clip rows only, not warnings. Seven clips read "(7)".
    m_count->setText(QStringLiteral("(%1)").arg(list.rows.size()));
    // With no rows, the sheet shows the note and returns early, so warnings are neither shown nor
    // recorded.
    if (list.rows.isEmpty()) {
        auto* empty = new QWidget;
        auto* stack = new QVBoxLayout(empty);
        stack->setSpacing(8);
        stack->setAlignment(Qt::AlignCenter);
        stack->addWidget(IntakeViewKit::symbol(QStringLiteral("film"), 28, Color::corvelTextSecondary(), empty), 0, Qt::AlignHCenter);
        for (const auto& [text, size] : { std::pair { QStringLiteral("No FCP Event imported yet."), 12 },
                                          std::pair { QStringLiteral("Import an Event on the Transcribe page to see the clip list here."), 11 } }) {
            QLabel* label = IntakeViewKit::label(text, size, CorvelFontWeight::regular, Color::corvelTextSecondary(), empty);
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            stack->addWidget(label);
        }
        m_body->addWidget(empty, 1);
        return;
    }
    // The missing-scene warning comes first and the not-in-script warning second; a warning that
    // is absent is skipped.
    for (const std::optional<QString>& warning : { list.missingSceneWarning(), list.notInScriptWarning() }) {
        if (!warning)
            continue;
        m_warnings.append(*warning);
        auto* row = new QHBoxLayout;
        // Only the first warning shown gets the 8-pixel top margin. If only the not-in-script
        // warning exists, it gets the margin.
        row->setContentsMargins(16, m_warnings.size() == 1 ? 8 : 0, 16, 0);
        // The warning equal to missingSceneWarning() gets the triangle; the other gets the
        // question mark.
        row->addWidget(IntakeViewKit::symbol(warning == list.missingSceneWarning() ? QStringLiteral("exclamationmark.triangle.fill")
                                                                                   : QStringLiteral("questionmark.circle"),
                                             11, Color::orange()));
        QLabel* text = IntakeViewKit::label(*warning, 11, CorvelFontWeight::regular, Color::orange());
        text->setWordWrap(true);
        row->addWidget(text, 1);
        m_body->addLayout(row);
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* listWidget = new QWidget;
    auto* rows = new QVBoxLayout(listWidget);
    rows->setContentsMargins(16, 8, 16, 8);
    rows->setSpacing(0);
    for (const SceneClipChecklist::Row& row : list.rows) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(8);
        // A row counts as good only when its scene was recognised and the screenplay has it. Every
        // other row is drawn in orange.
        const bool good = row.normalizedScene && row.inScript;
        // No recognised scene shows a triangle. A scene in the script shows a check circle. A
        // scene not in the script shows a question mark.
        const QString symbol = !row.normalizedScene ? QStringLiteral("exclamationmark.triangle.fill")
                               : row.inScript      ? QStringLiteral("checkmark.circle")
                                                   : QStringLiteral("questionmark.circle");
        QWidget* icon = IntakeViewKit::symbol(symbol, 12, good ? Color::corvelTextSecondary() : Color::orange(), listWidget);
        icon->setFixedWidth(16);
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* name = IntakeViewKit::label(row.clipName, 12, CorvelFontWeight::regular, Color::primary(), listWidget);
        const QString detail = SceneClipChecklist::rowDetail(row);
        texts->addWidget(name);
        texts->addWidget(IntakeViewKit::label(detail, 11, CorvelFontWeight::regular,
                                              good ? Color::corvelTextSecondary() : Color::orange(), listWidget));
        line->addLayout(texts, 1);
        QString trailing;
        // Rows without a recognised scene get no trailing widget and record an empty trailing
        // text.
        if (row.normalizedScene) {
            const QString scene = *row.normalizedScene;
            // An already selected scene gets a static "Selected" mark and no button.
            if (m_appState->selectedScenes().contains(scene)) {
                trailing = QStringLiteral("Selected");
                auto* selected = new QHBoxLayout;
                selected->setSpacing(4);
                selected->addWidget(IntakeViewKit::symbol(QStringLiteral("checkmark"), 11, Color::corvelAccent(), listWidget));
                selected->addWidget(IntakeViewKit::label(trailing, 11, CorvelFontWeight::regular, Color::corvelAccent(), listWidget));
                line->addLayout(selected);
            } else {
                trailing = QStringLiteral("Add");
                QAbstractButton* add = IntakeViewKit::button(trailing, listWidget);
                add->setAccessibleName(QStringLiteral("Add scene ") + scene);
                // The scene is captured by value, so each row's button sends its own scene.
                connect(add, &QAbstractButton::clicked, this, [this, scene]() {
                    if (m_onToggleScene)
                        m_onToggleScene(scene);
                });
                line->addWidget(add);
                m_rowButtons.append(add);
            }
        }
        // Recorded in row order as name, detail, then trailing text ("Selected", "Add" or empty).
        m_rows.append({ row.clipName, detail, trailing });
        rows->addLayout(line);
    }
    // The stretch keeps a short list at the top of the scroll area.
    rows->addStretch(1);
    scroll->setWidget(listWidget);
    m_body->addWidget(scroll, 1);
}

void SceneClipChecklistSheet::addManualScene()
{
    if (!m_appState)
        return;
    // Blank input returns before parsing, and the field keeps its text.
    if (m_field->text().trimmed().isEmpty())
        return;
    // Input that manualScene rejects returns here as well and leaves the text in the field for
    // correction.
    const std::optional<QString> scene = SceneClipChecklist::manualScene(m_field->text());
    if (!scene)
        return;
    // An already selected scene does not call onToggleScene, but the field still clears.
    if (!m_appState->selectedScenes().contains(*scene) && m_onToggleScene)
        m_onToggleScene(*scene);
    m_field->clear();
}
