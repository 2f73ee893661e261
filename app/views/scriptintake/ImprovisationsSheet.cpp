/*
 * Builds a sheet that lists improvisations as checkable rows, with a character picker, a scene
 * picker, "Select All" and an add button. The set of selected ids is the only selection state: row
 * clicks, selectAll and add all read or change it, and refresh redraws the count label, every
 * row's check and the add button from it. add gathers the selected entries in list order, passes
 * them with the chosen character and an optional scene to onAdd, then emits dismissRequested.
 */
#include "views/scriptintake/ImprovisationsSheet.h"

#include "CorvelColor.h"
#include "views/scriptintake/IntakeViewKit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace Color = corvel::Color;

ImprovisationsSheet::ImprovisationsSheet(const QList<ScriptAnalyzer::Improvisation>& improvisations,
                                         const QStringList& existingCharacters, const QStringList& existingScenes,
                                         OnAdd onAdd, QWidget* parent)
    : QWidget(parent)
    , m_improvisations(improvisations)
    , m_onAdd(std::move(onAdd))
{
    setMinimumSize(600, 500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->addWidget(IntakeViewKit::label(QStringLiteral("Improvisations"), 14, CorvelFontWeight::demiBold, Color::primary(), this));
    // The bracketed count is the total number of improvisations, fixed at construction; the
    // selected count sits on the right.
    header->addWidget(IntakeViewKit::label(QStringLiteral("(%1)").arg(improvisations.size()), 12, CorvelFontWeight::regular,
                                           Color::corvelTextSecondary(), this));
    header->addStretch(1);
    // Created empty; the refresh call at the end of the constructor fills it.
    m_selectedCount = IntakeViewKit::label(QString(), 12, CorvelFontWeight::regular, Color::corvelTextSecondary(), this);
    header->addWidget(m_selectedCount);
    column->addLayout(header);
    column->addWidget(IntakeViewKit::divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 8, 16, 8);
    // Rows are appended in the same order as m_improvisations, and refresh relies on m_rows[i]
    // belonging to m_improvisations[i].
    for (const ScriptAnalyzer::Improvisation& entry : improvisations) {
        auto* row = new QPushButton(list);
        // A checkable button flips its own check on click, but the click handler ends in refresh,
        // which resets every check from m_selected, so the set always decides.
        row->setCheckable(true);
        row->setFlat(true);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 4px; }"));
        row->setText(ScriptAnalyzer::formatTime(entry.startTime) + QStringLiteral("   ") + entry.text);
        row->setAccessibleName(entry.text);
        // The id is copied so the lambda does not hold a reference to the loop variable.
        const QUuid id = entry.id;
        connect(row, &QPushButton::clicked, this, [this, id]() { toggleSelection(id); });
        rows->addWidget(row);
        m_rows.append(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    column->addWidget(IntakeViewKit::divider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(12);
    footer->addWidget(IntakeViewKit::label(QStringLiteral("Character:"), 12, CorvelFontWeight::regular, Color::primary(), this));
    m_character = new QComboBox(this);
    m_character->setFixedWidth(130);
    m_character->setAccessibleName(QStringLiteral("Character"));
    // "Select..." carries empty data, which add and refresh treat as no character chosen, so the
    // add button stays disabled.
    m_character->addItem(QStringLiteral("Select..."), QString());
    for (const QString& name : existingCharacters)
        m_character->addItem(name, name);
    // Preselects the first real character when there is one, e.g. ["ANNA", "BEN"] selects index 1,
    // ANNA; with none, "Select..." stays and adding is blocked.
    m_character->setCurrentIndex(existingCharacters.isEmpty() ? 0 : 1);
    footer->addWidget(m_character);
    footer->addWidget(IntakeViewKit::label(QStringLiteral("Scene:"), 12, CorvelFontWeight::regular, Color::primary(), this));
    m_scene = new QComboBox(this);
    m_scene->setFixedWidth(110);
    m_scene->setAccessibleName(QStringLiteral("Scene"));
    // "None" carries empty data, which add turns into std::nullopt.
    m_scene->addItem(QStringLiteral("None"), QString());
    for (const QString& scene : existingScenes)
        m_scene->addItem(QStringLiteral("Scene ") + scene, scene);
    m_scene->setCurrentIndex(existingScenes.isEmpty() ? 0 : 1);
    footer->addWidget(m_scene);
    footer->addStretch(1);
    QAbstractButton* all = IntakeViewKit::button(QStringLiteral("Select All"), this);
    connect(all, &QAbstractButton::clicked, this, &ImprovisationsSheet::selectAll);
    footer->addWidget(all);
    // Starts with no text; refresh sets "Add N Lines".
    m_add = IntakeViewKit::button(QString(), this);
    connect(m_add, &QAbstractButton::clicked, this, &ImprovisationsSheet::add);
    // Only a character change refreshes, because the scene has no effect on whether adding is
    // allowed.
    connect(m_character, &QComboBox::currentIndexChanged, this, &ImprovisationsSheet::refresh);
    footer->addWidget(m_add);
    column->addLayout(footer);
    refresh();
}

// A second toggle of the same id removes it again.
void ImprovisationsSheet::toggleSelection(const QUuid& id)
{
    if (m_selected.contains(id))
        m_selected.remove(id);
    else
        m_selected.insert(id);
    refresh();
}

// Only inserts, so a second call changes nothing; it never deselects.
void ImprovisationsSheet::selectAll()
{
    for (const ScriptAnalyzer::Improvisation& entry : std::as_const(m_improvisations))
        m_selected.insert(entry.id);
    refresh();
}

// Repeats the button's enable rule because add is public and can be called while the button is
// disabled.
void ImprovisationsSheet::add()
{
    const QString character = m_character->currentData().toString();
    if (m_selected.isEmpty() || character.isEmpty())
        return;
    // The order follows m_improvisations, not the order of clicking.
    QList<ScriptAnalyzer::Improvisation> chosen;
    for (const ScriptAnalyzer::Improvisation& entry : std::as_const(m_improvisations)) {
        if (m_selected.contains(entry.id))
            chosen.append(entry);
    }
    const QString scene = m_scene->currentData().toString();
    // Without an onAdd callback the sheet still asks to be dismissed.
    if (m_onAdd)
        m_onAdd(chosen, character, scene.isEmpty() ? std::nullopt : std::optional<QString>(scene));
    emit dismissRequested();
}

// Example: two ids selected and a character picked gives "2 selected" in the accent colour, both
// rows checked and an enabled "Add 2 Lines".
void ImprovisationsSheet::refresh()
{
    m_selectedCount->setText(QStringLiteral("%1 selected").arg(m_selected.size()));
    corvel::setTextColor(m_selectedCount, m_selected.isEmpty() ? Color::corvelTextSecondary() : Color::corvelAccent());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setChecked(m_selected.contains(m_improvisations[i].id));
    const QString title = QStringLiteral("Add %1 Lines").arg(m_selected.size());
    m_add->setText(title);
    m_add->setAccessibleName(title);
    m_add->setEnabled(!m_selected.isEmpty() && !m_character->currentData().toString().isEmpty());
}
