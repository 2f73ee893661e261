/*
 * Settings view for local LLM matching: an enable toggle, the machine's memory with a
 * recommendation, a model picker over the recommended catalogue, details and a memory warning for
 * the chosen model, three use checkboxes, and an Ollama status section. User edits go straight to
 * AppState (enabled flag, model name) or to the client's config (checkboxes). AppState changes to
 * those two fields and the client's statusChanged both call refresh, which redraws every part from
 * the state, the memory source and the client. On each show the stored model name may be upgraded,
 * and the status is checked when matching is enabled.
 */
#include "views/settings/LLMSettingsTab.h"

#include "CorvelDot.h"
#include "CorvelIcon.h"
#include "CorvelTypography.h"
#include "llm/OllamaClient.h"
#include "model/AppState.h"
#include "settings/LLMSettingsModel.h"
#include "views/components/CorvelDivider.h"
#include "views/settings/SettingsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace {
const QColor kGreen(48, 209, 88);
const QColor kRed(255, 69, 58);
const QColor kOrange(255, 159, 10);

QFont systemFont(double size, QFont::Weight weight = QFont::Normal)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(weight);
    corvel::setKitPointSize(font, size);
    return font;
}

// Passing an invalid QColor leaves the label with the default text color.
QLabel* text(double size, const QColor& color, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(systemFont(size, weight));
    if (color.isValid())
        corvel::setTextColor(label, color);
    return label;
}

QWidget* iconLabel(const QString& symbol, QLabel* label, const QColor& tint)
{
    auto* icon = new corvel::CorvelIconImage(symbol, 11);
    icon->setTint(tint);
    return SettingsControls::row({ icon, label }, 4);
}

}

// The memory source can be injected; an empty function falls back to
// LLMConfig::physicalMemoryBytes.
LLMSettingsTab::LLMSettingsTab(AppState& state, OllamaClient& client, MemorySource memory, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_client(client)
    , m_memorySource(memory ? std::move(memory) : MemorySource(&LLMConfig::physicalMemoryBytes))
{
    using namespace SettingsControls;
    using F = AppState::Field;
    const QColor secondary = secondaryColor();

    m_enable = stateToggle(
        QStringLiteral("Enable LLM Matching"), state, F::llmEnabled, [&state]() { return state.llmEnabled(); },
        [&state](bool on) { state.setLlmEnabled(on); });

    m_memory = text(11, QColor());
    m_recommended = text(11, kGreen, QFont::Medium);
    auto* chip = new corvel::CorvelIconImage(QStringLiteral("memorychip"), 11);
    chip->setTint(secondary);
    QWidget* memoryLine = row({ chip, m_memory, nullptr, m_recommended });

    m_picker = new QComboBox;
    m_picker->setAccessibleName(QStringLiteral("Model"));
    m_picker->setMinimumWidth(240);
    // Item data holds the model name so refresh can select the stored name with findData; the item
    // text is replaced there by pickerRowTitle.
    for (const LLMConfig::RecommendedModel& model : LLMConfig::recommendedModels())
        m_picker->addItem(model.name, model.name);
    // activated fires only on a user choice, not on setCurrentIndex, so refresh's own selection
    // never writes the name back to the state.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { m_state.setLlmModelName(m_picker->itemData(index).toString()); });
    QWidget* pickerRow = row({ new QLabel(QStringLiteral("Model")), m_picker, nullptr });

    m_detailsBlock = new QWidget;
    auto* details = new QVBoxLayout(m_detailsBlock);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(4);
    // Three labels, filled by fixed index in refresh: 0 size on disk, 1 F1 score, 2 note.
    for (int i = 0; i < 3; ++i)
        m_details.append(text(10, secondary));
    details->addWidget(row({ iconLabel(QStringLiteral("internaldrive"), m_details[0], secondary),
                             iconLabel(QStringLiteral("chart.bar"), m_details[1], secondary),
                             iconLabel(QStringLiteral("star"), m_details[2], secondary), nullptr },
                           12));
    m_warning = text(10, kOrange);
    details->addWidget(iconLabel(QStringLiteral("exclamationmark.triangle"), m_warning, kOrange));

    m_verify = new QCheckBox(QStringLiteral("Verify uncertain matches"));
    m_gapFill = new QCheckBox(QStringLiteral("Fill missing keywords"));
    m_explanations = new QCheckBox(QStringLiteral("Confidence explanations"));
    // Pairs each box with a member pointer into LLMConfig, so one loop sets the initial check and
    // writes later toggles back to the matching field of client.config.
    struct Use {
        QCheckBox* box;
        bool LLMConfig::*field;
    };
    for (const Use& use : { Use { m_verify, &LLMConfig::useForVerification }, Use { m_gapFill, &LLMConfig::useForGapFilling },
                            Use { m_explanations, &LLMConfig::useForExplanations } }) {
        use.box->setAccessibleName(use.box->text());
        use.box->setChecked(client.config.*use.field);
        connect(use.box, &QCheckBox::toggled, this, [this, field = use.field](bool on) { m_client.config.*field = on; });
    }

    m_enabledPart = new QWidget;
    auto* enabled = new QVBoxLayout(m_enabledPart);
    enabled->setContentsMargins(0, 0, 0, 0);
    enabled->setSpacing(8);
    for (QWidget* w : { memoryLine, pickerRow, m_detailsBlock, static_cast<QWidget*>(new CorvelDivider), static_cast<QWidget*>(m_verify),
                        static_cast<QWidget*>(m_gapFill), static_cast<QWidget*>(m_explanations) })
        enabled->addWidget(w);

    auto* llmGroup = new QGroupBox(QStringLiteral("Local LLM (Ollama)"));
    auto* llmLayout = new QVBoxLayout(llmGroup);
    llmLayout->addWidget(m_enable);
    llmLayout->addWidget(m_enabledPart);

    auto* dot = new corvel::CorvelDot(kRed, 8);
    m_dot = dot;
    m_status = text(12, QColor());
    m_check = new QPushButton(QStringLiteral("Check"));
    m_check->setAccessibleName(QStringLiteral("Check"));
    m_check->setFont(systemFont(11));
    connect(m_check, &QPushButton::clicked, this, &LLMSettingsTab::check);
    m_startHint = text(11, secondary);
    m_startHint->setText(LLMSettingsModel::startHint());
    m_installHint = text(11, secondary);
    m_hints = new QWidget;
    auto* hints = new QVBoxLayout(m_hints);
    hints->setContentsMargins(0, 0, 0, 0);
    hints->setSpacing(6);
    hints->addWidget(iconLabel(QStringLiteral("terminal"), m_startHint, secondary));
    hints->addWidget(iconLabel(QStringLiteral("arrow.down.circle"), m_installHint, secondary));

    auto* statusGroup = new QGroupBox(QStringLiteral("Status"));
    auto* statusLayout = new QVBoxLayout(statusGroup);
    statusLayout->addWidget(row({ m_dot, m_status, nullptr, m_check }));
    statusLayout->addWidget(m_hints);
    m_statusSection = statusGroup;

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 20, 20, 20);
    page->setSpacing(16);
    page->addWidget(llmGroup);
    page->addWidget(statusGroup);
    page->addStretch(1);

    // Only the enabled flag and the model name affect this view; other AppState changes are
    // ignored.
    connect(&state, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::llmEnabled || field == AppState::Field::llmModelName)
            refresh();
    });
    connect(&client, &OllamaClient::statusChanged, this, &LLMSettingsTab::refresh);
    refresh();
}

QStringList LLMSettingsTab::detailTexts() const
{
    if (!detailsShown())
        return {};
    QStringList texts;
    for (QLabel* label : m_details)
        texts.append(label->text());
    return texts;
}

bool LLMSettingsTab::detailsShown() const
{
    // isHidden reflects only a widget's own hidden flag, so both the details block and its
    // enclosing enabled part are tested.
    return !m_detailsBlock->isHidden() && !m_enabledPart->isHidden();
}

bool LLMSettingsTab::statusDotIsGreen() const
{
    return static_cast<const corvel::CorvelDot*>(m_dot)->color() == kGreen;
}

void LLMSettingsTab::check()
{
    // The continuation does nothing; the view is redrawn only through the statusChanged connection
    // to refresh.
    QCoro::connect(m_client.checkStatus(), this, []() {});
}

void LLMSettingsTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs on every show: when upgradedModelName proposes another name for this amount of memory,
    // that name is stored before the view is redrawn.
    if (const std::optional<QString> upgraded = LLMSettingsModel::upgradedModelName(m_state.llmModelName(), m_memorySource()))
        m_state.setLlmModelName(*upgraded);
    refresh();
    if (m_state.llmEnabled())
        check();
}

void LLMSettingsTab::refresh()
{
    // Memory is read again on each refresh, so labels, picker titles and the warning follow the
    // current value of the source.
    const uint64_t memory = m_memorySource();
    const bool enabled = m_state.llmEnabled();
    const QString model = m_state.llmModelName();
    m_enabledPart->setVisible(enabled);
    m_statusSection->setVisible(enabled);

    m_memory->setText(LLMSettingsModel::memoryLine(memory));
    m_recommended->setText(LLMSettingsModel::recommendedLine(memory));
    const QList<LLMConfig::RecommendedModel>& models = LLMConfig::recommendedModels();
    // Index i lines up with the catalogue because the constructor added the items in the same
    // order.
    for (int i = 0; i < models.size(); ++i)
        m_picker->setItemText(i, LLMSettingsModel::pickerRowTitle(models[i], memory));
    {
        const QSignalBlocker block(m_picker);
        // A name outside the catalogue gives index -1 and leaves no item selected; the blocker
        // keeps index signals silent while selecting.
        m_picker->setCurrentIndex(m_picker->findData(model));
    }
    const std::optional<LLMConfig::RecommendedModel> chosen = LLMSettingsModel::catalogueRow(model);
    // Details and warning are updated only for a catalogue model; otherwise the block is hidden
    // with its old texts.
    m_detailsBlock->setVisible(chosen.has_value());
    if (chosen) {
        m_details[0]->setText(chosen->sizeOnDisk);
        m_details[1]->setText(QStringLiteral("F1: ") + chosen->f1Score);
        m_details[2]->setText(chosen->note);
        const std::optional<QString> warning = LLMSettingsModel::memoryWarning(*chosen, memory);
        // Hides the row built by iconLabel, so the warning icon goes away together with the text.
        m_warning->parentWidget()->setVisible(warning.has_value());
        m_warning->setText(warning.value_or(QString()));
    }
    for (QCheckBox* box : { m_verify, m_gapFill, m_explanations }) {
        // Re-syncs each box from client.config with signals blocked, so the toggled handler does
        // not write the same value back.
        const QSignalBlocker block(box);
        box->setChecked(box == m_verify     ? m_client.config.useForVerification
                        : box == m_gapFill  ? m_client.config.useForGapFilling
                                            : m_client.config.useForExplanations);
    }

    const bool available = m_client.isAvailable();
    static_cast<corvel::CorvelDot*>(m_dot)->setColor(available ? kGreen : kRed);
    m_status->setText(LLMSettingsModel::statusText(available, m_client.loadedModel()));
    // The start and install hints show only while the client reports no availability; the install
    // hint depends on the selected model.
    m_hints->setVisible(!available);
    m_installHint->setText(LLMSettingsModel::installHint(model));
}
