/*
 * Fills the Scene Selection card and rebuilds all of it from AppState whenever one of four
 * scene-related fields changes. refresh clears the layout, derives a SceneSelectionModel, and
 * adds, in order: Review Clips, the detected chips led by "All", the removable manual chips, the
 * add-scene picker and a summary line. Chip clicks and picker choices are forwarded to
 * ScriptParsingScreen. Only the All chip writes the selection to AppState directly, and it then
 * asks the screen to re-parse the loaded PDF.
 */
#include "views/scriptintake/SceneSelectionSection.h"

#include "CorvelChip.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "model/AppState.h"
#include "scriptintake/SceneSelectionModel.h"
#include "scriptintake/ScriptParsingScreen.h"
#include "views/components/FlowLayout.h"
#include "views/scriptintake/IntakeViewKit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace Color = corvel::Color;

namespace {

// Makes a compact accent-coloured chip with an optional trailing widget; its label doubles as its
// accessible name.
corvel::CorvelChip* sceneChip(const QString& label, bool selected, QWidget* trailing, QWidget* parent)
{
    auto* chip = new corvel::CorvelChip(label, std::nullopt, selected, Color::corvelAccent(),
                                        corvel::CorvelChipStyle::standard(), corvel::CorvelChipSize::compact, false,
                                        trailing, parent);
    chip->setAccessibleName(label);
    return chip;
}

}

SceneSelectionSection::SceneSelectionSection(AppState& appState, ScriptParsingScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_appState(&appState)
    , m_screen(&screen)
{
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(8);
    // Other AppState changes leave the card as it is; only these fields rebuild it.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        if (field == F::availableScenes || field == F::detectedScenesFromClips || field == F::selectedScenes
            || field == F::loadedPDFURL)
            refresh();
    });
    refresh();
}

QString SceneSelectionSection::summaryText() const
{
    return m_summary ? m_summary->text() : QString();
}

void SceneSelectionSection::refresh()
{
    if (!m_appState || !m_screen)
        return;
    // The stored chip and picker pointers are reset next, so the accessors only ever return
    // widgets of the current build.
    IntakeViewKit::clear(m_stack);
    m_detectedChips.clear();
    m_manualChips.clear();
    m_allChip = nullptr;
    m_picker = nullptr;
    const AppState& state = *m_appState;
    // The model splits scenes into detected, manual and addable lists, and each section below is
    // skipped when its list is empty.
    const SceneSelectionModel model = SceneSelectionModel::derive(state);

    auto* reviewRow = new QHBoxLayout;
    reviewRow->addStretch(1);
    QAbstractButton* review = IntakeViewKit::button(QStringLiteral("Review Clips"), this, QStringLiteral("list.bullet.rectangle"));
    review->setToolTip(QStringLiteral("Show all detected clips and their scene, and add a missed scene manually"));
    // Opens the screen's clip checklist, where a missed scene can be added by hand.
    connect(review, &QAbstractButton::clicked, this, [this]() {
        if (m_screen)
            m_screen->setShowingSceneClipChecklist(true);
    });
    reviewRow->addWidget(review);
    m_stack->addLayout(reviewRow);

    if (!model.detected.isEmpty()) {
        m_stack->addWidget(IntakeViewKit::label(QStringLiteral("Detected from material:"), 12, CorvelFontWeight::regular,
                                                Color::corvelTextSecondary(), this));
        auto* chips = new QWidget(this);
        auto* flow = new FlowLayout(4, chips);
        // An empty selection is shown as "All" being chosen.
        m_allChip = sceneChip(QStringLiteral("All"), state.selectedScenes().isEmpty(), nullptr, chips);
        connect(m_allChip, &QAbstractButton::clicked, this, &SceneSelectionSection::pressAll);
        flow->addWidget(m_allChip);
        for (const QString& scene : model.detected) {
            // A detected chip shows as selected when its scene is in the selection; a click
            // toggles it through the screen.
            auto* chip = sceneChip(SceneSelectionModel::chipLabel(scene), state.selectedScenes().contains(scene), nullptr, chips);
            connect(chip, &QAbstractButton::clicked, this, [this, scene]() {
                if (m_screen)
                    m_screen->toggleScene(scene);
            });
            flow->addWidget(chip);
            m_detectedChips.append(chip);
        }
        m_stack->addWidget(chips);
    }

    if (!model.manual.isEmpty()) {
        QLabel* heading = IntakeViewKit::label(QStringLiteral("Manually added:"), 12, CorvelFontWeight::regular,
                                               Color::corvelTextSecondary(), this);
        heading->setContentsMargins(0, 4, 0, 0);
        m_stack->addWidget(heading);
        auto* chips = new QWidget(this);
        auto* flow = new FlowLayout(4, chips);
        for (const QString& scene : model.manual) {
            QWidget* cross = IntakeViewKit::symbol(QStringLiteral("xmark.circle.fill"), 12, Color::corvelAccent());
            // Manual chips are always drawn selected with a cross, and clicking one toggles it,
            // which the accessible name presents as removal.
            auto* chip = sceneChip(SceneSelectionModel::chipLabel(scene), true, cross, chips);
            chip->setAccessibleName(SceneSelectionModel::chipLabel(scene) + QStringLiteral(", remove"));
            connect(chip, &QAbstractButton::clicked, this, [this, scene]() {
                if (m_screen)
                    m_screen->toggleScene(scene);
            });
            flow->addWidget(chip);
            m_manualChips.append(chip);
        }
        m_stack->addWidget(chips);
    }

    if (!model.addable.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 4, 0, 0);
        row->setSpacing(8);
        row->addWidget(IntakeViewKit::label(QStringLiteral("Add scene:"), 12, CorvelFontWeight::regular,
                                            Color::corvelTextSecondary(), this));
        m_picker = new QComboBox(this);
        m_picker->setFixedWidth(100);
        m_picker->setAccessibleName(QStringLiteral("Add scene"));
        // The placeholder carries empty data, so choosing it is ignored by the check below.
        m_picker->addItem(QStringLiteral("Select..."), QString());
        for (const QString& scene : model.addable)
            m_picker->addItem(SceneSelectionModel::chipLabel(scene), scene);
        // activated fires only on a user choice, not when items are added here.
        connect(m_picker, &QComboBox::activated, this, [this](int index) {
            if (!m_screen || !m_picker)
                return;
            const QString scene = m_picker->itemData(index).toString();
            if (!scene.isEmpty())
                m_screen->setSceneToAdd(scene);
        });
        row->addWidget(m_picker);
        row->addStretch(1);
        m_stack->addLayout(row);
    }

    // The summary takes the selection and the number of available scenes, and turns muted when
    // nothing is selected.
    m_summary = IntakeViewKit::label(SceneSelectionModel::summary(state.selectedScenes(), state.availableScenes().size()), 12,
                                     CorvelFontWeight::regular,
                                     state.selectedScenes().isEmpty() ? Color::corvelTextSecondary() : Color::corvelAccent(),
                                     this);
    m_stack->addWidget(m_summary);
}

void SceneSelectionSection::pressAll()
{
    if (!m_appState || !m_screen)
        return;
    const SceneSelectionModel model = SceneSelectionModel::derive(*m_appState);
    // afterAllChip works out the new selection from the current one and the detected scenes.
    m_appState->setSelectedScenes(SceneSelectionModel::afterAllChip(m_appState->selectedScenes(), model.detected));
    // A re-parse happens only when a PDF is loaded, using its local file path.
    if (const OptionalUrl url = m_appState->loadedPDFURL())
        m_screen->reparseWithScenes(url->toLocalFile());
}
