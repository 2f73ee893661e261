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
    corvel::CorvelTooltip::install(this, QStringLiteral("Insert new line below"));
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
    auto* pickRow = new QHBoxLayout;
    pickRow->addWidget(ClassicListKit::label(QStringLiteral("Character:"), 10, corvel::CorvelFontWeight::regular,
                                             Color::primary(), popover));
    m_picker = new QComboBox(popover);
    m_picker->setFixedWidth(120);
    m_picker->setAccessibleName(QStringLiteral("Character"));
    pickRow->addWidget(m_picker);
    pickRow->addStretch(1);
    column->addLayout(pickRow);
    m_customField = new QLineEdit(popover);
    m_customField->setPlaceholderText(QStringLiteral("New character name..."));
    m_customField->setAccessibleName(QStringLiteral("New character name"));
    m_customField->setFixedWidth(300);
    column->addWidget(m_customField);
    m_dialogueField = new QLineEdit(popover);
    m_dialogueField->setPlaceholderText(QStringLiteral("Dialogue..."));
    m_dialogueField->setAccessibleName(QStringLiteral("Dialogue"));
    m_dialogueField->setFixedWidth(300);
    column->addWidget(m_dialogueField);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), popover);
    m_add = new QPushButton(QStringLiteral("Add"), popover);
    m_add->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_add);
    column->addLayout(buttons);

    connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_character = m_picker->itemData(index).toString();
        m_useCustomCharacter = m_character == ScriptLineButtons::customOption;
        m_customField->setVisible(m_useCustomCharacter);
        m_popover->adjustSize();
        refreshAdd();
    });
    connect(m_customField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_customCharacter = text;
        refreshAdd();
    });
    connect(m_dialogueField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_dialogue = text;
        refreshAdd();
    });
    connect(cancel, &QPushButton::clicked, popover, &QWidget::close);
    connect(m_add, &QPushButton::clicked, this, &InsertLineButton::insert);
    popover->setOnReturn([this]() {
        if (canAdd())
            insert();
    });
}

void InsertLineButton::open()
{
    if (!m_popover)
        build();
    m_character = m_defaultCharacter;
    m_customCharacter.clear();
    m_useCustomCharacter = false;
    m_dialogue.clear();
    {
        const QSignalBlocker block(m_picker);
        m_picker->clear();
        for (const QString& name : m_existingCharacters ? m_existingCharacters() : QStringList())
            m_picker->addItem(name, name);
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
    const QString name = ScriptLineButtons::insertName(m_useCustomCharacter, m_customCharacter, m_character);
    const QString dialogue = m_dialogue;
    if (m_popover)
        m_popover->close();
    if (m_onInsert)
        m_onInsert(name, dialogue);
}
