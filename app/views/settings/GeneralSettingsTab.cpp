/*
 * Builds the General tab: two checkboxes, each bound by defaultsToggle to a UserDefaults key,
 * placed in one "General Settings" section.
 */
#include "views/settings/GeneralSettingsTab.h"

#include "settings/SettingsKeys.h"
#include "views/settings/SettingsControls.h"

#include <QCheckBox>

GeneralSettingsTab::GeneralSettingsTab(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
{
    using namespace SettingsControls;
    m_autoAdvance = defaultsToggle(QStringLiteral("Auto-advance to next phase"), SettingsKeys::autoAdvancePhase, defaults);
    m_showTimecodes = defaultsToggle(QStringLiteral("Show timecodes in lists"), SettingsKeys::showTimecodes, defaults);
    fillTabPage(this, { section(QStringLiteral("General Settings"), QStringLiteral("gear"), { m_autoAdvance, m_showTimecodes }) });
}
