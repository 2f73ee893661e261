/*
 * A tool button that opens a popover for inserting a new line below its row. The popover is built
 * on first open and reused, and each open resets the state from the default character and asks
 * again for the current speakers. The picker and the two text fields copy their values into member
 * strings, and every change calls refreshAdd, which enables Add according to
 * ScriptLineButtons::canInsert. insert closes the popover and then hands the resolved name and the
 * dialogue to onInsert.
 */
#include "views/scriptintake/InsertLineButton.h"

#include "CorvelColor.h"
#include "CorvelTooltip.h"
#include "scriptintake/ScriptLineButtons.h"
#include "views/components/Typography.h"
#include "views/scriptintake/ClassicListKit.h"
#include "views/scriptintake/LinePopover.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Color = corvel::Color;

InsertLineButton::InsertLineButton(std::function<QStringList()> existingCharacters, const QString& defaultCharacter,
                                   std::function<void(const QString&, const QString&)> onInsert, QWidget* parent)
    : QToolButton(parent)
    , m_existingCharacters(std::move(existingCharacters))
    , m_defaultCharacter(defaultCharacter)
    , m_onInsert(std::move(onInsert))
{
    setAutoRaise(true);
    setIcon(ClassicListKit::icon(QStringLiteral("plus.circle"), 12, corvel::withOpacity(Color::corvelTextSecondary(), 0.5)));
    setIconSize(QSize(14, 14));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Insert new line below"));
    // Installed when the pointer first enters the row.
    ClassicListKit::setLazyTooltip(this, QStringLiteral("Insert new line below"));
    connect(this, &QToolButton::clicked, this, &InsertLineButton::open);
}

void InsertLineButton::build()
{
    auto* popover = new LinePopover(this);
    m_popover = popover;
    auto* column = new QVBoxLayout(popover);
    column->setSpacing(12);
    column->addWidget(ClassicListKit::label(QStringLiteral("Insert Line Below"), 14, corvel::CorvelFontWeight::demiBold,
                                            Color::primary(), popover));
    m_picker = ClassicListKit::addCharacterRow(column, popover, 10);
    m_customField = ClassicListKit::addTextField(column, popover, QStringLiteral("New character name..."),
                                                 QStringLiteral("New character name"));
    m_dialogueField = ClassicListKit::addTextField(column, popover, QStringLiteral("Dialogue..."), QStringLiteral("Dialogue"));
    m_add = ClassicListKit::addButtonRow(column, popover, QStringLiteral("Add"));

    // An index below zero means no entry is chosen, and it is skipped so m_character is not
    // overwritten with empty data.
    connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_character = m_picker->itemData(index).toString();
        // Choosing the custom option shows the name field, and the popover is resized to fit it.
        m_useCustomCharacter = m_character == ScriptLineButtons::customOption;
        m_customField->setVisible(m_useCustomCharacter);
        m_popover->adjustSize();
        refreshAdd();
    });
    // textEdited fires only on user typing, so the clear() calls in open do not reach these
    // handlers.
    connect(m_customField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_customCharacter = text;
        refreshAdd();
    });
    connect(m_dialogueField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_dialogue = text;
        refreshAdd();
    });
    connect(m_add, &QPushButton::clicked, this, &InsertLineButton::insert);
    // Return inserts only when the current entries are acceptable; otherwise it does nothing.
    popover->setOnReturn([this]() {
        if (canAdd())
            insert();
    });
}

void InsertLineButton::open()
{
    // m_popover is a QPointer, so if the popover has been destroyed it reads null and a new one is
    // built.
    if (!m_popover)
        build();
    m_character = m_defaultCharacter;
    m_customCharacter.clear();
    m_useCustomCharacter = false;
    m_dialogue.clear();
    {
        // Blocking signals keeps the refill and the preselection from running the index handler
        // and overwriting the just-reset m_character.
        const QSignalBlocker block(m_picker);
        m_picker->clear();
        for (const QString& name : m_existingCharacters ? m_existingCharacters() : QStringList())
            m_picker->addItem(name, name);
        // The separator keeps the custom option apart from the real speakers.
        m_picker->insertSeparator(m_picker->count());
        m_picker->addItem(ScriptLineButtons::customOption, ScriptLineButtons::customOption);
        // A default speaker missing from the list selects no entry.
        m_picker->setCurrentIndex(m_picker->findData(m_character));
    }
    m_customField->clear();
    m_customField->hide();
    m_dialogueField->clear();
    refreshAdd();
    m_popover->openAt(this);
    // Focus goes to the dialogue, since the default speaker is usually already picked.
    m_dialogueField->setFocus(Qt::PopupFocusReason);
}

bool InsertLineButton::canAdd() const
{
    return ScriptLineButtons::canInsert(m_useCustomCharacter, m_customCharacter, m_character, m_dialogue);
}

void InsertLineButton::refreshAdd()
{
    if (m_add)
        m_add->setEnabled(canAdd());
}

void InsertLineButton::insert()
{
    if (!canAdd())
        return;
    // Name and dialogue are taken before the popover closes, so closing cannot change what is
    // passed on.
    const QString name = ScriptLineButtons::insertName(m_useCustomCharacter, m_customCharacter, m_character);
    const QString dialogue = m_dialogue;
    // The popover is null if insert runs before the first open.
    if (m_popover)
        m_popover->close();
    if (m_onInsert)
        m_onInsert(name, dialogue);
}
