/*
 * Builds the transcription settings panel and keeps it in step with AppState, the shared
 * TranscriptionService and the view state. rebuild creates widgets for the current developer-mode
 * flag. In developer mode that is an engine picker with model size, status and service message;
 * otherwise it is a read-only engine name with readiness text. Then comes the language picker and,
 * only in developer mode, the enhancement chips and isolation slider. refresh copies current
 * values into those widgets, or rebuilds when the flag no longer matches the built layout. Picker,
 * chip and slider actions write into AppState or the view state, whose change signals call refresh
 * again.
 */
#include "views/transcription/TranscriptionSettingsSection.h"

#include "CorvelChip.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "model/AppState.h"
#include "transcription/EventDirectRun.h"
#include "transcription/TranscriptionLanguage.h"
#include "transcription/TranscriptionService.h"
#include "views/transcription/EventTranscribeSection.h"
#include "views/transcription/TranscriptionViewState.h"
#include "views/transcription/TranscriptionWidgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using corvel::CorvelFontWeight;
namespace TW = TranscriptionWidgets;

namespace {
// Builds an icon-and-title row and hands the upper-cased title label back through the reference
// parameter.
QWidget* header(const QString& symbolName, QLabel*& title, const QString& text)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(TW::symbol(symbolName, 12, corvel::Color::corvelTextSecondary()));
    title = TW::label(text.toUpper(), 11, CorvelFontWeight::demiBold, corvel::Color::corvelTextSecondary());
    layout->addWidget(title, 1);
    return row;
}

// The engines this system has, in the picker's order.
QList<TranscriptionModelVersion> offeredEngines()
{
    QList<TranscriptionModelVersion> engines;
    const TranscriptionService& service = TranscriptionService::shared();
    for (TranscriptionModelVersion v : {TranscriptionModelVersion::speechAnalyzer, TranscriptionModelVersion::v3,
                                        TranscriptionModelVersion::v2, TranscriptionModelVersion::appleSpeech})
        if (service.engineThatRuns(v) == v)
            engines.append(v);
    return engines;
}
}

QString TranscriptionSettingsSection::percentText(double value)
{
    // An empty percentage string is shown as an en dash.
    const QString p = EventTranscribeSection::percentage(value);
    return p.isEmpty() ? QStringLiteral("–") : p + QLatin1Char('%');
}

int TranscriptionSettingsSection::sliderStep(double level)
{
    // A non-finite level falls back to step 6, which is 0.6.
    if (!std::isfinite(level))
        return 6;
    // The level is scaled by ten, rounded and clamped to the slider's range. Examples: 0.63 →
    // lround(6.3) = 6; 0.95 → 10 → 8; 0.1 → 1 → 2.
    return std::clamp(static_cast<int>(std::lround(level * 10)), 2, 8);
}

// The step is clamped to 2 … 8 and then divided by ten, so step 5 gives 0.5 and step 12 gives 0.8.
float TranscriptionSettingsSection::levelForStep(int step) { return static_cast<float>(std::clamp(step, 2, 8)) / 10.0f; }

TranscriptionSettingsSection::TranscriptionSettingsSection(AppState& appState, TranscriptionViewState& viewState,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_state(&appState)
    , m_view(&viewState)
{
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(16);
    // refresh also covers a developer-mode switch, because it rebuilds when the flag differs from
    // m_builtForDevMode.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::devMode || field == AppState::Field::transcription)
            refresh();
    });
    connect(&TranscriptionService::shared(), &TranscriptionService::stateChanged, this, &TranscriptionSettingsSection::refresh);
    connect(&viewState, &TranscriptionViewState::changed, this, &TranscriptionSettingsSection::refresh);
    rebuild();
}

void TranscriptionSettingsSection::rebuild()
{
    // Every widget pointer is reset here. refresh tests m_engineName, m_engine and m_normalize to
    // tell which layout exists, and stale pointers from the old tree would point at deleted
    // widgets.
    TW::clearLayout(m_stack);
    m_engine = nullptr;
    m_statusText = nullptr;
    m_serviceMessage = nullptr;
    m_normalize = nullptr;
    m_isolation = nullptr;
    m_isolationRow = nullptr;
    m_slider = nullptr;
    m_sliderPercent = nullptr;
    AppState& state = *m_state;
    // This is the mode the tree is built for; refresh compares it with the live flag to detect a
    // switch.
    m_builtForDevMode = state.devMode();
    const QColor secondary = corvel::Color::corvelTextSecondary();

    // Engine group.
    auto* engineGroup = new QWidget();
    auto* engineLayout = new QVBoxLayout(engineGroup);
    engineLayout->setContentsMargins(12, 12, 12, 12);
    engineLayout->setSpacing(8);
    engineLayout->addWidget(header(QStringLiteral("cpu"), m_header,
                                   m_builtForDevMode ? QStringLiteral("AI Model") : QStringLiteral("Transcription")));
    auto* engineRow = new QHBoxLayout();
    if (m_builtForDevMode) {
        auto* versionLabel = TranscriptionWidgets::plainLabel(QStringLiteral("Model Version:"));
        corvel::setTextColor(versionLabel, corvel::Color::white());
        engineRow->addWidget(versionLabel);
        m_engine = new QComboBox();
        m_engine->setAccessibleName(QStringLiteral("Model Version"));
        m_engine->setFixedWidth(280);
        // Each item stores the version's raw value as data. The activated handler maps an index
        // back through fromRawValue, and refresh finds the chosen version with findData.
        for (TranscriptionModelVersion v : offeredEngines())
            m_engine->addItem(TranscriptionModelVersions::displayName(v), TranscriptionModelVersions::rawValue(v));
        // activated fires only on a user choice, not on refresh's setCurrentIndex, so refreshing
        // does not write back into AppState.
        connect(m_engine, &QComboBox::activated, this, [this](int index) {
            const auto version = TranscriptionModelVersions::fromRawValue(m_engine->itemData(index).toString());
            // An unrecognised raw value is ignored. Otherwise the version is stored and the
            // service is asked to check that version's models.
            if (version && m_state) {
                m_state->transcription().setModelVersion(*version);
                TranscriptionService::shared().checkModelsExist(*version);
            }
        });
        engineRow->addWidget(m_engine);
        engineRow->addStretch(1);
        m_engineState = TW::label(QString(), 11, CorvelFontWeight::regular, secondary);
        m_engineState->setAccessibleName(QStringLiteral("Model size"));
        engineRow->addWidget(m_engineState);
        engineLayout->addLayout(engineRow);
        auto* statusRow = new QHBoxLayout();
        m_statusText = TW::label(QString(), 12, CorvelFontWeight::regular, secondary);
        m_statusText->setAccessibleName(QStringLiteral("Model status"));
        statusRow->addWidget(m_statusText, 1);
        engineLayout->addLayout(statusRow);
        m_serviceMessage = TW::label(QString(), 12, CorvelFontWeight::regular, corvel::Color::red());
        m_serviceMessage->setAccessibleName(QStringLiteral("Model message"));
        engineLayout->addWidget(m_serviceMessage);
        // A null engine-name label tells refresh that the developer layout is showing.
        m_engineName = nullptr;
    } else {
        auto* engineLabel = TranscriptionWidgets::plainLabel(QStringLiteral("Engine:"));
        corvel::setTextColor(engineLabel, secondary);
        engineRow->addWidget(engineLabel);
        m_engineName = TranscriptionWidgets::plainLabel();
        corvel::setTextColor(m_engineName, corvel::Color::white());
        m_engineName->setAccessibleName(QStringLiteral("Engine"));
        engineRow->addWidget(m_engineName);
        engineRow->addStretch(1);
        m_engineState = TW::label(QString(), 12, CorvelFontWeight::regular, corvel::Color::green());
        m_engineState->setAccessibleName(QStringLiteral("Engine state"));
        engineRow->addWidget(m_engineState);
        engineLayout->addLayout(engineRow);
    }
    m_stack->addWidget(engineGroup);

    // Language row.
    auto* languageRow = new QWidget();
    auto* languageLayout = new QHBoxLayout(languageRow);
    languageLayout->setContentsMargins(0, 0, 0, 0);
    languageLayout->setSpacing(6);
    languageLayout->addWidget(TW::symbol(QStringLiteral("globe"), 12, secondary));
    languageLayout->addWidget(TW::label(QStringLiteral("Language:"), 12, CorvelFontWeight::regular, secondary));
    m_language = new QComboBox();
    m_language->setAccessibleName(QStringLiteral("Language"));
    m_language->setFixedWidth(150);
    // The visible text is the language name; the stored data is its code, which is what AppState
    // keeps.
    for (const TranscriptionLanguage& language : TranscriptionLanguage::supportedLanguages())
        m_language->addItem(language.name, language.code);
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        if (m_state)
            m_state->transcription().setLanguage(m_language->itemData(index).toString());
    });
    languageLayout->addWidget(m_language);
    languageLayout->addStretch(1);
    m_stack->addWidget(languageRow);

    if (m_builtForDevMode) {
        auto* advanced = new QWidget();
        auto* advancedLayout = new QVBoxLayout(advanced);
        advancedLayout->setContentsMargins(12, 12, 12, 12);
        advancedLayout->setSpacing(12);
        QLabel* title = nullptr;
        advancedLayout->addWidget(header(QStringLiteral("gear"), title, QStringLiteral("Advanced Settings")));
        advancedLayout->addWidget(TW::dividerLine());
        QLabel* enhancement = TW::label(QStringLiteral("AUDIO ENHANCEMENT"), 11, CorvelFontWeight::demiBold, secondary);
        enhancement->setContentsMargins(0, 4, 0, 0);
        advancedLayout->addWidget(enhancement);
        auto* chips = new QHBoxLayout();
        chips->setSpacing(8);
        const auto chipStyle = corvel::CorvelChipStyle::colored(corvel::Color::corvelAccent());
        m_normalize = new corvel::CorvelChip(QStringLiteral("Normalize Audio"), std::nullopt, m_view->normalizeAudio(),
                                             corvel::Color::corvelAccent(), chipStyle, corvel::CorvelChipSize::compact);
        m_normalize->setAccessibleName(QStringLiteral("Normalize Audio"));
        // A click only toggles the view-state flag; the chip's selected look is set from that flag
        // in refresh.
        connect(m_normalize, &QAbstractButton::clicked, this, [this]() { m_view->setNormalizeAudio(!m_view->normalizeAudio()); });
        m_isolation = new corvel::CorvelChip(QStringLiteral("Voice Isolation"), std::nullopt, m_view->voiceIsolation(),
                                             corvel::Color::corvelAccent(), chipStyle, corvel::CorvelChipSize::compact);
        m_isolation->setAccessibleName(QStringLiteral("Voice Isolation"));
        connect(m_isolation, &QAbstractButton::clicked, this, [this]() { m_view->setVoiceIsolation(!m_view->voiceIsolation()); });
        chips->addWidget(m_normalize);
        chips->addWidget(m_isolation);
        chips->addStretch(1);
        advancedLayout->addLayout(chips);
        m_isolationRow = new QWidget();
        auto* sliderRow = new QHBoxLayout(m_isolationRow);
        sliderRow->setContentsMargins(0, 0, 0, 0);
        auto* levelLabel = TranscriptionWidgets::plainLabel(QStringLiteral("Isolation Level:"));
        corvel::setTextColor(levelLabel, corvel::Color::white());
        sliderRow->addWidget(levelLabel);
        m_slider = new QSlider(Qt::Horizontal);
        m_slider->setAccessibleName(QStringLiteral("Isolation Level"));
        // Seven steps from 2 to 8, each worth ten percent of isolation level.
        m_slider->setRange(2, 8);
        m_slider->setSingleStep(1);
        m_slider->setPageStep(1);
        m_slider->setFixedWidth(120);
        // refresh blocks this signal while it positions the slider, so only user moves reach the
        // view state.
        connect(m_slider, &QSlider::valueChanged, this, [this](int step) { m_view->setVoiceIsolationLevel(levelForStep(step)); });
        sliderRow->addWidget(m_slider);
        m_sliderPercent = TranscriptionWidgets::plainLabel();
        corvel::setTextColor(m_sliderPercent, corvel::Color::white());
        m_sliderPercent->setFixedWidth(40);
        sliderRow->addWidget(m_sliderPercent);
        sliderRow->addStretch(1);
        advancedLayout->addWidget(m_isolationRow);
        m_stack->addWidget(advanced);
    }
    refresh();
}

void TranscriptionSettingsSection::refresh()
{
    // Either state object may already be gone, since both are held through QPointer.
    if (!m_state || !m_view)
        return;
    AppState& state = *m_state;
    if (state.devMode() != m_builtForDevMode) {
        rebuild();
        return;
    }
    const TranscriptionService& service = TranscriptionService::shared();
    // The name shows the engine that will actually run, chosen by EventDirectRun from the
    // developer flag and the stored version, not necessarily the stored version itself.
    const TranscriptionModelVersion engine = EventDirectRun::engineForRun(state.devMode(), state.transcription().modelVersion());
    if (m_engineName) {
        m_engineName->setText(TranscriptionModelVersions::displayName(engine));
        // While a model loads, its progress is shown in the secondary colour. When a model is
        // loaded or this engine is ready, "✓ Ready" shows in green. Otherwise the text is cleared
        // and the colour is left as it was.
        if (service.isLoading()) {
            m_engineState->setText(percentText(service.modelLoadProgress()));
            corvel::setTextColor(m_engineState, corvel::Color::corvelTextSecondary());
        } else if (service.isModelLoaded() || service.isModelReady(engine)) {
            m_engineState->setText(QStringLiteral("✓ Ready"));
            corvel::setTextColor(m_engineState, corvel::Color::green());
        } else {
            m_engineState->setText(QString());
        }
    }
    if (m_engine) {
        const TranscriptionModelVersion chosen = state.transcription().modelVersion();
        const int index = m_engine->findData(TranscriptionModelVersions::rawValue(chosen));
        // findData gives -1 when the stored version is not offered here, which leaves the picker
        // with no selection.
        m_engine->setCurrentIndex(index);
        // Versions without an entry in the size map show "Built-in".
        m_engineState->setText(TranscriptionService::modelSizes().value(chosen, QStringLiteral("Built-in")));
        QString status;
        QColor colour = corvel::Color::corvelTextSecondary();
        // appleSpeech is always reported ready. Any other version reads as loaded whenever the
        // service has a model loaded, and otherwise as not available, in orange.
        if (chosen == TranscriptionModelVersion::appleSpeech) {
            status = QStringLiteral("✓ Ready - no download required");
            colour = corvel::Color::green();
        } else if (service.isModelLoaded()) {
            status = QStringLiteral("✓ Model loaded and ready");
            colour = corvel::Color::green();
        } else {
            status = TranscriptionModelVersions::displayName(chosen) + QStringLiteral(": not available on this system");
            colour = corvel::Color::orange();
        }
        m_statusText->setText(status);
        corvel::setTextColor(m_statusText, colour);
        const std::optional<QString> message = service.errorMessage();
        // The message row is hidden when the service has no error message; during loading the text
        // uses the secondary colour instead of red.
        m_serviceMessage->setVisible(message.has_value());
        m_serviceMessage->setText(message.value_or(QString()));
        corvel::setTextColor(m_serviceMessage, service.isLoading() ? corvel::Color::corvelTextSecondary() : corvel::Color::red());
    }
    // A language code missing from the list gives -1 and clears the selection.
    const int languageIndex = m_language->findData(state.transcription().language());
    m_language->setCurrentIndex(languageIndex);
    if (m_normalize) {
        m_normalize->setSelected(m_view->normalizeAudio());
        m_isolation->setSelected(m_view->voiceIsolation());
        m_isolationRow->setVisible(m_view->voiceIsolation());
        // Without the blocker, setValue would emit valueChanged and write a rounded level back.
        // For example, a stored 0.63 would become 0.6.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(sliderStep(m_view->voiceIsolationLevel()));
        // The percentage comes from the slider's step, so step 6 shows "60%" even when the stored
        // level is 0.63.
        m_sliderPercent->setText(QString::number(m_slider->value() * 10) + QLatin1Char('%'));
    }
}
