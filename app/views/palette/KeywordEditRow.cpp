/*
 * Builds the inline editor for one palette line and saves it through KeywordPaletteOperations. The
 * constructor lays out a number label, a character picker, the dialogue field, OK and X, plus a
 * hidden second row for a typed name. The picker holds the session's characters, then a separator,
 * then the custom option. Choosing the custom option shows that row and sets the flag saveEdit
 * reads. OK works out the character, writes both texts as one undo step and then calls onClose; X
 * calls onClose alone. The row keeps a copy of the keyword taken at construction, and saving uses
 * only its id to find the line.
 */
#include "views/palette/KeywordEditRow.h"

#include "model/AppState.h"
#include "views/palette/KeywordPaletteOperations.h"
#include "views/timeline/TimelineStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace TimelineStyle;
namespace KPO = KeywordPaletteOperations;

KeywordEditRow::KeywordEditRow(AppState& appState, const DialogueKeyword& keyword, const QColor& speakerColor,
                               std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_keyword(keyword)
    , m_speakerColor(speakerColor)
    , m_onClose(std::move(onClose))
{
    setAccessibleName(QStringLiteral("Edit ") + keyword.displayNumber());
    // With no system background, the only fill is the rounded speaker tint that paintEvent paints.
    setAttribute(Qt::WA_NoSystemBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(4);
    auto* row = new QHBoxLayout();
    row->setSpacing(4);
    auto* number = new QLabel(keyword.displayNumber(), this);
    number->setFont(systemFont(12, QFont::Bold));
    number->setMinimumWidth(36);
    number->setStyleSheet(QStringLiteral("color: rgba(255,204,0,204);"));
    row->addWidget(number);
    m_picker = new QComboBox(this);
    m_picker->setAccessibleName(QStringLiteral("Character"));
    m_picker->setFixedWidth(100);
    m_picker->addItems(KPO::existingCharacters(appState));
    m_picker->insertSeparator(m_picker->count());
    m_picker->addItem(KPO::customCharacterOption);
    // findText gives -1 when the line's character is not among the listed names, and the max turns
    // that into index 0, the first sorted name. The text-changed handler is connected only
    // afterwards, so this initial choice never shows the custom row.
    m_picker->setCurrentIndex(std::max(0, m_picker->findText(keyword.character, Qt::MatchExactly)));
    row->addWidget(m_picker);
    m_dialogue = new QLineEdit(keyword.dialogue, this);
    m_dialogue->setPlaceholderText(QStringLiteral("Dialogue"));
    m_dialogue->setAccessibleName(QStringLiteral("Dialogue"));
    m_dialogue->setFont(systemFont(11));
    row->addWidget(m_dialogue, 1);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    // Without auto-default, Return in the dialogue field does not press OK when the row sits
    // inside a dialog.
    m_ok->setAutoDefault(false);
    m_ok->setStyleSheet(QStringLiteral("QPushButton { background: rgb(10,132,255); color: white; border-radius: 4px;"
                                       " padding: 1px 6px; font-size: 10px; }"));
    row->addWidget(m_ok);
    m_cancel = new QPushButton(QStringLiteral("X"), this);
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_cancel->setFlat(true);
    m_cancel->setAutoDefault(false);
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: rgb(255,59,48); border: none; }"));
    row->addWidget(m_cancel);
    column->addLayout(row);
    m_custom = new QLineEdit(this);
    m_custom->setPlaceholderText(QStringLiteral("New character name..."));
    m_custom->setAccessibleName(QStringLiteral("New character name"));
    m_custom->setFont(systemFont(11, QFont::Bold));
    auto* customRow = new QHBoxLayout();
    customRow->setContentsMargins(36, 0, 0, 0);
    customRow->addWidget(m_custom);
    column->addLayout(customRow);
    // Stays hidden until the picker's text becomes the custom option.
    m_custom->hide();

    connect(m_picker, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        m_useCustom = text == KPO::customCharacterOption;
        m_custom->setVisible(m_useCustom);
    });
    connect(m_ok, &QPushButton::clicked, this, &KeywordEditRow::saveEdit);
    connect(m_cancel, &QPushButton::clicked, this, [this]() {
        if (m_onClose)
            m_onClose();
    });
}

void KeywordEditRow::saveEdit()
{
    const QString character = KPO::editedCharacter(m_picker->currentText(), m_custom->text(), m_useCustom);
    // When the line is gone nothing is written and the row stays open. Otherwise onClose is the
    // last step, so nothing of the row is touched after it.
    if (!KPO::saveEdit(m_appState, m_keyword.id, character, m_dialogue->text()))
        return;
    if (m_onClose)
        m_onClose();
}

void KeywordEditRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(shape, withAlpha(m_speakerColor, 0.15));
}
