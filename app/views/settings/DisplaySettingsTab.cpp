/*
 * Edits appearance settings in UserDefaults: a preset picker stores a preset id, and a slider
 * stores the window glass darkness. Every UserDefaults change to either key flows back through
 * presetIDChanged or showStoredValues. Those redraw the controls with signals blocked, so a redraw
 * writes nothing. A preset's colours are copied into the defaults only when the stored id changes
 * while the tab is visible.
 */
#include "views/settings/DisplaySettingsTab.h"

#include "CorvelTypography.h"
#include "core/UserDefaults.h"
#include "settings/SettingsKeys.h"
#include "views/components/Typography.h"
#include "views/settings/SettingsControls.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <cmath>

using corvel::CorvelAppearancePreset;

namespace {
constexpr int kSliderSteps = 20;  // 0 … 1 in steps of 0.05
}

DisplaySettingsTab::DisplaySettingsTab(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
{
    using namespace SettingsControls;
    m_preset = new QComboBox;
    m_preset->setAccessibleName(QStringLiteral("Preset"));
    for (const CorvelAppearancePreset& preset : CorvelAppearancePreset::builtIn())
        m_preset->addItem(preset.name, preset.id);
    // activated fires only on a user choice, not on setCurrentIndex; writing only a different id
    // avoids a redundant changed signal.
    connect(m_preset, &QComboBox::activated, this, [this](int index) {
        const QString id = m_preset->itemData(index).toString();
        if (SettingsKeys::string(m_defaults, SettingsKeys::corvelAppearancePresetID) != id)
            m_defaults.set(SettingsKeys::corvelAppearancePresetID, id);
    });

    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setAccessibleName(QStringLiteral("Window Transparency"));
    m_slider->setRange(0, kSliderSteps);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(2);
    m_slider->setMinimumWidth(200);
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) {
        // Step 7 is stored as 7 / 20 = 0.35.
        m_defaults.set(SettingsKeys::windowGlassDarkness, double(step) / kSliderSteps);
    });
    m_percent = new QLabel;
    m_percent->setFixedWidth(40);
    m_percent->setFont(Typography::timecode());
    m_percent->setAccessibleName(QStringLiteral("Window Transparency value"));

    // Must be set before showStoredValues, which selects the combo item by this id.
    m_shownPresetID = SettingsKeys::string(defaults, SettingsKeys::corvelAppearancePresetID);
    showStoredValues();
    connect(&defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == SettingsKeys::corvelAppearancePresetID)
            presetIDChanged();
        else if (key == SettingsKeys::windowGlassDarkness)
            showStoredValues();
    });

    // value(2) yields a default preset, and so an empty name, when fewer than three presets are
    // built in.
    const QString thirdName = CorvelAppearancePreset::builtIn().value(2).name;
    fillTabPage(this,
                { section(QStringLiteral("Appearance"), QStringLiteral("paintpalette"),
                          { row({ subheadline(QStringLiteral("Preset")), m_preset, nullptr }),
                            caption(QLatin1Char('"') + thirdName
                                    + QStringLiteral("\" samples the Tessid Mac app's own dark palette "
                                                     "(sidebar/content/selection).")) }),
                  section(QStringLiteral("Window"), QStringLiteral("sun.max"),
                          { row({ subheadline(QStringLiteral("Window Transparency:")), m_slider, m_percent, nullptr }),
                            caption(QStringLiteral("Higher = darker/more opaque. Lower = more see-through to what's "
                                                   "behind the window. Fine-tunes whichever preset is picked above.")) }) });
}

QString DisplaySettingsTab::percentText(double value)
{
    // Truncates toward zero rather than rounding: 0.725 gives 72.5 and shows "72%".
    return QString::number(static_cast<qint64>(std::trunc(value * 100))) + QLatin1Char('%');
}

void DisplaySettingsTab::apply(const CorvelAppearancePreset& preset)
{
    m_defaults.set(SettingsKeys::corvelBaseColorHex, preset.baseColorHex);
    m_defaults.set(SettingsKeys::corvelSidebarColorHex, preset.sidebarColorHex.value_or(QString()));
    m_defaults.set(SettingsKeys::corvelSidebarDarknessDelta, preset.sidebarDarknessDelta);
    // Writing windowGlassDarkness emits a change, which makes showStoredValues move the slider to
    // the preset's darkness.
    m_defaults.set(SettingsKeys::windowGlassDarkness, preset.baseDarkness);
}

void DisplaySettingsTab::presetIDChanged()
{
    const QString id = SettingsKeys::string(m_defaults, SettingsKeys::corvelAppearancePresetID);
    // Compared before m_shownPresetID is overwritten, so the same id written again copies no
    // colours.
    const bool changed = id != m_shownPresetID;
    m_shownPresetID = id;
    showStoredValues();
    // Only a change while the tab is shown copies a preset; an id that names none copies nothing.
    if (!changed || !isVisible())
        return;
    if (const std::optional<CorvelAppearancePreset> preset = CorvelAppearancePreset::withId(id))
        apply(*preset);
}

void DisplaySettingsTab::showStoredValues()
{
    {
        const QSignalBlocker block(m_preset);
        // An id that is not in the list gives -1, which leaves the combo with no selection.
        m_preset->setCurrentIndex(m_preset->findData(m_shownPresetID));
    }
    const double glass = SettingsKeys::real(m_defaults, SettingsKeys::windowGlassDarkness);
    {
        const QSignalBlocker block(m_slider);
        // Rounded to the nearest step: 0.33 × 20 = 6.6 puts the slider at step 7, while the label
        // below shows the stored value as "33%".
        m_slider->setValue(static_cast<int>(std::lround(glass * kSliderSteps)));
    }
    m_percent->setText(percentText(glass));
}
