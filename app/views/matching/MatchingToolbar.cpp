/*
 * Builds the matching toolbar's three rows and keeps them in step with AppState and
 * WindowMatching. The rows are developer controls, a summary for everyone else, and developer
 * options. Widgets write user changes straight into those two objects, and their change signals
 * come back into refresh(), which rereads every value and rewrites each widget. The m_refreshing
 * flag is set only while refresh() runs, so values it writes into the slider and mode picker are
 * not taken as user edits. Each row has its own Match button with a spinner overlay, and both
 * buttons call the same onMatch callback.
 */
#include "MatchingToolbar.h"

#include "CorvelButtonStyles.h"
#include "CorvelChip.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelStatusComponents.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "CorvelTypography.h"
#include "model/AppState.h"
#include "views/components/CorvelButtonStyle.h"
#include "views/components/Typography.h"
#include "views/matching/MatchColors.h"
#include "views/window/WindowMatching.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// The slider's top step. Under the mapping 0.30 + 0.05 × step, step 14 gives 1.00, so the slider
// spans 30% to 100% in 15 positions.
constexpr int kSteps = 14;

// Creates a label parented to the given widget, so Qt's parent ownership deletes it, and gives it
// the kit font and text colour.
QLabel* kitLabel(const QString& text, double size, corvel::CorvelFontWeight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(corvel::corvelFont(size, weight).font());
    corvel::setTextColor(label, color);
    return label;
}

// Numbers in the window's one typeface.
QFont rounded(double size, QFont::Weight weight = QFont::Normal)
{
    // Only QFont::Medium maps to the medium weight; every other weight, Bold included, falls back
    // to regular.
    return corvel::corvelFont(size, weight == QFont::Medium ? corvel::CorvelFontWeight::medium
                                                            : corvel::CorvelFontWeight::regular).font();
}
}

MatchingToolbar::MatchingToolbar(AppState& appState, WindowMatching& matching, std::function<void()> onMatch,
                                 std::function<void()> onShowStats, QWidget* parent)
    : QWidget(parent)
    , m_state(&appState)
    , m_matching(matching)
    , m_onMatch(std::move(onMatch))
    , m_onShowStats(std::move(onShowStats))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    // Developer row.
    m_developerRow = new QWidget(this);
    auto* dev = new QHBoxLayout(m_developerRow);
    dev->setContentsMargins(0, 0, 0, 0);
    dev->addWidget(kitLabel(QStringLiteral("Threshold:"), 13, corvel::CorvelFontWeight::medium, corvel::Color::primary(), m_developerRow));
    m_slider = new QSlider(Qt::Horizontal, m_developerRow);
    m_slider->setRange(0, kSteps);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setFixedWidth(120);
    m_slider->setAccessibleName(QStringLiteral("Similarity threshold"));
    // The step is turned back into a threshold before it is stored, so user edits only ever store
    // grid values. refresh() calls setValue, which also fires this signal. The m_refreshing check
    // stops that echo, which would otherwise overwrite an off-grid stored threshold with its
    // rounded step.
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) {
        if (!m_refreshing && m_state)
            m_state->setSimilarityThreshold(thresholdForStep(step));
    });
    dev->addWidget(m_slider);
    m_thresholdValue = new QLabel(m_developerRow);
    m_thresholdValue->setFont(rounded(13, QFont::Medium));
    m_thresholdValue->setFixedWidth(40);
    dev->addWidget(m_thresholdValue);
    dev->addWidget(kitLabel(QStringLiteral("60% is the sweet spot"), 12, corvel::CorvelFontWeight::regular,
                            corvel::Color::corvelTextSecondary(), m_developerRow));
    dev->addStretch(1);
    m_statsButton = new corvel::CorvelStyledButton(std::make_shared<corvel::CorvelIconButtonStyle>(32), QString(), m_developerRow);
    m_statsButton->setSymbol(QStringLiteral("chart.bar"), 15);
    m_statsButton->setAccessibleName(QStringLiteral("View Statistics"));
    corvel::CorvelTooltip::install(m_statsButton, QStringLiteral("View Statistics"));
    // A null statistics callback makes the click do nothing.
    connect(m_statsButton, &QAbstractButton::clicked, this, [this]() {
        if (m_onShowStats)
            m_onShowStats();
    });
    dev->addWidget(m_statsButton);
    m_sceneChip = new corvel::CorvelChip(QStringLiteral("Match Across Scenes"), std::nullopt, false, corvel::Color::corvelAccent(),
                                         corvel::CorvelChipStyle::colored(corvel::Color::corvelAccent()),
                                         corvel::CorvelChipSize::compact, false, nullptr, m_developerRow);
    m_sceneChip->setAccessibleName(QStringLiteral("Match Across Scenes"));
    corvel::CorvelTooltip::install(m_sceneChip, QStringLiteral("Match all keywords against all clips regardless of scene number"));
    // The click only flips the window's flag from its current value. The chip's selected look is
    // set in refresh(), not here.
    connect(m_sceneChip, &QAbstractButton::clicked, this, [this]() { m_matching.setMatchAcrossScenes(!m_matching.matchAcrossScenes()); });
    dev->addWidget(m_sceneChip);
    // makeMatchButton returns the button and writes the row's spinner overlay through the
    // out-parameter.
    m_devMatch = makeMatchButton(m_developerRow, &m_devSpinner);
    dev->addWidget(m_devMatch);
    column->addWidget(m_developerRow);

    // Summary row.
    m_summaryRow = new QWidget(this);
    auto* summary = new QHBoxLayout(m_summaryRow);
    summary->setContentsMargins(0, 0, 0, 0);
    auto* description = new QVBoxLayout();
    description->setSpacing(4);
    description->addWidget(kitLabel(QStringLiteral("Matches script lines to transcription"), 13, corvel::CorvelFontWeight::medium,
                                    corvel::Color::primary(), m_summaryRow));
    // Starts empty; refresh() fills in the count and shows the label only when at least one
    // caption is loaded.
    m_captionCount = kitLabel(QString(), 12, corvel::CorvelFontWeight::regular, corvel::Color::corvelTextSecondary(), m_summaryRow);
    description->addWidget(m_captionCount);
    summary->addLayout(description);
    summary->addStretch(1);
    m_summaryMatch = makeMatchButton(m_summaryRow, &m_summarySpinner);
    summary->addWidget(m_summaryMatch);
    column->addWidget(m_summaryRow);

    // Options row.
    m_optionsRow = new QWidget(this);
    auto* options = new QHBoxLayout(m_optionsRow);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(16);
    auto* modeGroup = new QHBoxLayout();
    modeGroup->setSpacing(6);
    modeGroup->addWidget(kitLabel(QStringLiteral("Mode:"), 12, corvel::CorvelFontWeight::regular, corvel::Color::corvelTextSecondary(), m_optionsRow));
    m_modePicker = new QComboBox(m_optionsRow);
    m_modePicker->setFixedWidth(120);
    m_modePicker->setAccessibleName(QStringLiteral("Matching mode"));
    // Each item carries the mode's integer value as item data. refresh() looks items up with
    // findData, so the list order need not follow the enum.
    for (MatchingMode mode : MatchingModes::selectableCases())
        m_modePicker->addItem(MatchingModes::rawValue(mode), static_cast<int>(mode));
    // A negative index means no selection. Reading itemData there would yield 0 and be cast to
    // whichever mode that is, so it is skipped.
    connect(m_modePicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_refreshing || index < 0)
            return;
        m_matching.setMatchingMode(static_cast<MatchingMode>(m_modePicker->itemData(index).toInt()));
    });
    modeGroup->addWidget(m_modePicker);
    // Starts with the per-clip icon; the refresh() at the end of the constructor sets the current
    // mode's icon and tint.
    m_modeSymbol = new corvel::CorvelIconImage(modeIcon(MatchingMode::perClip), 12, m_optionsRow);
    modeGroup->addWidget(m_modeSymbol);
    options->addLayout(modeGroup);
    auto* divider = new QWidget(m_optionsRow);
    divider->setFixedSize(1, 16);
    // A 1 × 16 strip painted through a style sheet; HexArgb keeps the divider colour's alpha.
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(corvel::Color::corvelDivider().name(QColor::HexArgb)));
    options->addWidget(divider);
    m_combineChip = new corvel::CorvelChip(QStringLiteral("Combine consecutive captions"), std::nullopt, false,
                                           corvel::Color::corvelAccent(), corvel::CorvelChipStyle::colored(corvel::Color::corvelAccent()),
                                           corvel::CorvelChipSize::compact, false, nullptr, m_optionsRow);
    m_combineChip->setAccessibleName(QStringLiteral("Combine consecutive captions"));
    corvel::CorvelTooltip::install(m_combineChip, QStringLiteral("Combine consecutive captions matching the same keyword into one match"));
    // This toggles AppState's flag. The chip's look follows through refresh(), because
    // combineCaptions is one of the fields that triggers it.
    connect(m_combineChip, &QAbstractButton::clicked, this, [this]() {
        if (m_state)
            m_state->setCombineCaptions(!m_state->combineCaptions());
    });
    options->addWidget(m_combineChip);
    options->addStretch(1);
    m_progressGroup = new QWidget(m_optionsRow);
    auto* progress = new QHBoxLayout(m_progressGroup);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(4);
    m_progressBar = new QProgressBar(m_progressGroup);
    // A range of 0 to 1000 gives tenths of a percent; refresh() scales the 0–1 progress by 1000.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedWidth(80);
    m_progressBar->setAccessibleName(QStringLiteral("Matching progress"));
    progress->addWidget(m_progressBar);
    m_progressText = new QLabel(m_progressGroup);
    m_progressText->setFont(rounded(12));
    corvel::setTextColor(m_progressText, corvel::Color::corvelTextSecondary());
    progress->addWidget(m_progressText);
    options->addWidget(m_progressGroup);
    column->addWidget(m_optionsRow);

    // Only the AppState fields the toolbar displays trigger refresh(). The mode and scene flag
    // live in WindowMatching and come through the connection below.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        switch (field) {
        case F::similarityThreshold: case F::isMatching: case F::captions: case F::combineCaptions:
        case F::isEventDirectMode: case F::devMode:
            refresh();
            break;
        default:
            break;
        }
    });
    connect(&matching, &WindowMatching::changed, this, &MatchingToolbar::refresh);
    // Fills every widget and sets row visibility before the first show.
    refresh();
}

// Creates a Match button with an overlay spinner that is hidden until refresh() reports a run. The
// spinner pointer must be non-null, since the overlay is written through it.
QPushButton* MatchingToolbar::makeMatchButton(QWidget* parent, QWidget** spinner)
{
    auto* button = new QPushButton(MatchColors::symbolIcon(QStringLiteral("arrow.left.arrow.right"), 13, Qt::white),
                                   QStringLiteral("Match"), parent);
    button->setStyleSheet(prominentButtonSheet(QStringLiteral("8px 16px")));
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(QStringLiteral("Match"));
    // Pins the minimum width at the labelled size so the button does not narrow when refresh()
    // clears its text and icon during a run.
    button->setMinimumWidth(button->sizeHint().width());
    connect(button, &QPushButton::clicked, this, [this]() {
        if (m_onMatch)
            m_onMatch();
    });
    // The spinner covers the button while a run is under way.
    auto* cover = new QHBoxLayout(button);
    cover->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QWidget(button);
    cover->addWidget(holder);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // The spinner diameter is 16 × 0.7 = 11.2.
    layout->addWidget(new corvel::CorvelProgressSpinner(16 * 0.7, 1.5, Qt::white, holder), 0, Qt::AlignCenter);
    // The overlay lets mouse events through to the button beneath it.
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    holder->hide();
    *spinner = holder;
    return button;
}

// The threshold is mapped to the nearest step and clamped to 0…14. For example, 0.60 gives (60 −
// 30) / 5 = 6, and 0.62 gives 6.4, which rounds to 6. At the ends, 0.25 gives −1, which clamps to
// 0, and 1.2 gives 18, which clamps to 14. NaN and infinities give 0.
int MatchingToolbar::thresholdStep(double threshold)
{
    if (!std::isfinite(threshold))
        return 0;
    return std::clamp(static_cast<int>(std::lround((threshold * 100.0 - 30.0) / 5.0)), 0, kSteps);
}

double MatchingToolbar::thresholdForStep(int step)
{
    // The sum is built in integers and then divided once. Step 6 gives 60 / 100.0, the double
    // nearest 0.6, rather than whatever 0.30 + 0.05 × 6 accumulates.
    return (30 + 5 * std::clamp(step, 0, kSteps)) / 100.0;
}

QString MatchingToolbar::thresholdText(double threshold)
{
    const double scaled = threshold * 100.0;
    const double nearest = std::round(scaled);
    // A value within 1e-9 of a whole percent rounds to it; anything else truncates. For example,
    // 0.58 × 100 is 57.99999999999999, which reads 58% rather than 57%, while 0.625 reads 62%.
    const int percent = std::abs(scaled - nearest) < 1e-9 ? static_cast<int>(nearest) : static_cast<int>(scaled);
    return QString::number(percent) + QLatin1Char('%');
}

QString MatchingToolbar::progressText(double progress)
{
    // Only non-finite values are replaced, with 0. Unlike the progress bar there is no clamp, so
    // 1.5 reads 150%.
    return QString::number(static_cast<int>(std::isfinite(progress) ? progress * 100.0 : 0.0)) + QLatin1Char('%');
}

QString MatchingToolbar::modeDescription(MatchingMode mode)
{
    // Values outside the two handled cases fall through to an empty string, which is then
    // installed as the tooltip.
    switch (mode) {
    case MatchingMode::perClip:
        return QStringLiteral("Per-clip sequential matching with speaker boundaries (recommended)");
    case MatchingMode::lexical:
        return QStringLiteral("Fast word-based matching using Levenshtein, Jaro-Winkler, and word overlap");
    }
    return QString();
}

QString MatchingToolbar::modeIcon(MatchingMode mode)
{
    // Every mode other than lexical, per-clip included, gets the film-stack symbol.
    return mode == MatchingMode::lexical ? QStringLiteral("textformat") : QStringLiteral("film.stack");
}

QColor MatchingToolbar::modeColor(MatchingMode mode)
{
    // The colour follows the same split: blue for lexical, teal for everything else.
    return mode == MatchingMode::lexical ? MatchColors::systemBlue() : MatchColors::systemTeal();
}

QString MatchingToolbar::prominentButtonSheet(const QString& padding)
{
    const QColor accent = CorvelButtonStyle::platformAccent();
    // The arguments fill %1 to %4 in order. So %1 is the accent, %2 is 12% lighter, %3 is 15%
    // darker, and %4 is the padding, even though %4 appears first in the text.
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; padding: %4; }"
                          "QPushButton:hover { background: %2; }"
                          "QPushButton:pressed { background: %3; }"
                          "QPushButton:disabled { background: rgba(255,255,255,0.10); color: rgba(255,255,255,0.35); }")
        .arg(accent.name(), accent.lighter(112).name(), accent.darker(115).name(), padding);
}

QPushButton* MatchingToolbar::matchButton() const
{
    // isHidden reflects the row's own setVisible(false) from refresh(), so the answer is right
    // even before the toolbar itself is shown.
    return m_developerRow->isHidden() ? m_summaryMatch : m_devMatch;
}

bool MatchingToolbar::matchButtonShowsSpinner() const
{
    const QWidget* spinner = m_developerRow->isHidden() ? m_summarySpinner : m_devSpinner;
    // Checks the spinner of the same row matchButton() picks.
    return !spinner->isHidden();
}

// Rereads AppState and WindowMatching and rewrites every widget. It does nothing if the AppState
// has been destroyed, which the QPointer reports.
void MatchingToolbar::refresh()
{
    if (!m_state)
        return;
    const AppState& state = *m_state;
    m_refreshing = true;
    const bool dev = state.devMode();
    m_developerRow->setVisible(dev);
    m_summaryRow->setVisible(!dev);
    // The options row needs developer mode and must not be in event-direct mode. Outside developer
    // mode only the summary row shows.
    m_optionsRow->setVisible(dev && !state.isEventDirectMode());

    m_slider->setValue(thresholdStep(state.similarityThreshold()));
    m_thresholdValue->setText(thresholdText(state.similarityThreshold()));
    const qsizetype captions = state.captions().size();
    // With zero captions the label is hidden, though its text is still updated.
    m_captionCount->setVisible(captions >= 1);
    m_captionCount->setText(QStringLiteral("%1 captions loaded").arg(captions));
    m_sceneChip->setSelected(m_matching.matchAcrossScenes());
    m_combineChip->setSelected(state.combineCaptions());

    const MatchingMode mode = m_matching.matchingMode();
    const int modeIndex = m_modePicker->findData(static_cast<int>(mode));
    // findData returns −1 for a mode not among the selectable cases, which clears the picker. The
    // change handler ignores this, both through m_refreshing and its index check.
    m_modePicker->setCurrentIndex(modeIndex);
    corvel::CorvelTooltip::install(m_modePicker, modeDescription(mode));
    m_modeSymbol->setName(modeIcon(mode));
    m_modeSymbol->setTint(modeColor(mode));
    corvel::CorvelTooltip::install(m_modeSymbol, modeDescription(mode));

    const bool matching = state.isMatching();
    m_progressGroup->setVisible(matching);
    // Progress is clamped to 0–1 and then scaled; for example, 0.4567 gives 456.7, which truncates
    // to 456 of 1000.
    m_progressBar->setValue(static_cast<int>(std::clamp(m_matching.matchingProgress(), 0.0, 1.0) * 1000));
    m_progressText->setText(progressText(m_matching.matchingProgress()));

    // Both rows' buttons are updated even though only one row shows, so a switch of developer mode
    // reveals a button already in the right state.
    for (auto [button, spinner] : { std::pair { m_devMatch, m_devSpinner }, std::pair { m_summaryMatch, m_summarySpinner } }) {
        // The button is disabled while a run is under way or while no captions are loaded.
        button->setEnabled(!matching && !state.captions().isEmpty());
        // Text and icon are cleared during a run so only the overlay spinner shows; the minimum
        // width set in makeMatchButton keeps the size.
        button->setText(matching ? QString() : QStringLiteral("Match"));
        button->setIcon(matching ? QIcon() : MatchColors::symbolIcon(QStringLiteral("arrow.left.arrow.right"), 13, Qt::white));
        spinner->setVisible(matching);
    }
    m_refreshing = false;
}
