/*
 * Builds the two mode chips and reads and writes the editor-mode setting. A chip click only writes
 * the setting. Both chips are then updated from UserDefaults' change signal, filtered by this key,
 * so an outside change moves them the same way.
 */
#include "views/scriptintake/EditorModeToggle.h"

#include "CorvelChip.h"
#include "CorvelColor.h"
#include "CorvelTooltip.h"
#include "core/UserDefaults.h"

#include <QHBoxLayout>

using corvel::CorvelChip;

EditorModeToggle::EditorModeToggle(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 12);
    row->setSpacing(0);
    auto* pair = new QWidget(this);
    auto* chips = new QHBoxLayout(pair);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    // The initial selection comes from the stored setting, which defaults to the Block Editor.
    const bool block = useBlockEditor();
    m_block = new CorvelChip(QStringLiteral("Block Editor"), std::nullopt, block, corvel::Color::corvelAccent(),
                             corvel::CorvelChipStyle::standard(), corvel::CorvelChipSize::compact, false, nullptr, pair);
    m_classic = new CorvelChip(QStringLiteral("Classic List"), std::nullopt, !block, corvel::Color::corvelAccent(),
                               corvel::CorvelChipStyle::standard(), corvel::CorvelChipSize::compact, false, nullptr, pair);
    m_block->setAccessibleName(QStringLiteral("Block Editor"));
    m_classic->setAccessibleName(QStringLiteral("Classic List"));
    chips->addWidget(m_block);
    chips->addWidget(m_classic);
    // The tooltip is installed on the container, so it covers both chips and opens at the top
    // edge.
    corvel::CorvelTooltip::install(pair, tooltipText(), std::nullopt, corvel::CorvelEdge::top);
    row->addWidget(pair);
    row->addStretch(1);

    // The clicks write only the setting. The chips' selection follows through the change
    // connection below.
    connect(m_block, &QAbstractButton::clicked, this, []() { setUseBlockEditor(true); });
    connect(m_classic, &QAbstractButton::clicked, this, []() { setUseBlockEditor(false); });
    // Changes to other keys are ignored. With this as the context, the connection ends when the
    // toggle is destroyed.
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == settingsKey())
            refresh();
    });
}

bool EditorModeToggle::useBlockEditor()
{
    // A missing value reads as true.
    return UserDefaults::shared().boolValue(settingsKey(), true);
}

void EditorModeToggle::setUseBlockEditor(bool value)
{
    UserDefaults::shared().set(settingsKey(), value);
}

QString EditorModeToggle::tooltipText()
{
    return QStringLiteral("Block Editor is the default way to edit script lines — always-editable rows, drag to "
                          "reorder, character autocomplete. Switch to Classic List if you prefer the old view.");
}

void EditorModeToggle::refresh()
{
    const bool block = useBlockEditor();
    m_block->setSelected(block);
    m_classic->setSelected(!block);
}
