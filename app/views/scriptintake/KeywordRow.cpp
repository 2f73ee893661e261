/*
 * One row of the keyword list: an enable toggle in a chip, a number badge, a speaker dot and name,
 * two lines of dialogue, and split, edit and delete buttons; in editing mode an editor built on
 * first use takes the display's place. The host drives the row through setLine, which compares
 * against the stored values and repaints or switches mode only on a change. Editor changes go into
 * m_state; saving writes through KeywordRowModel::save and toggling through
 * AppState::updateKeyword. Start and end of editing, split, delete and insert are reported through
 * m_actions, so the host decides the mode by calling setLine again. Tooltips become live on the
 * first hover.
 */
#include "views/scriptintake/KeywordRow.h"

#include "CorvelChip.h"
#include "CorvelColor.h"
#include "CorvelDot.h"
#include "CorvelTooltip.h"
#include "model/AppState.h"
#include "views/components/Typography.h"
#include "views/scriptintake/ClassicListKit.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

using corvel::CorvelFontWeight;
namespace Color = corvel::Color;

namespace {

// A process-wide cache, so each size and weight pair is built only once; the key joins the two
// numbers, e.g. size 12 gives "12/" followed by the weight's number.
const QFont& kitFont(double size, CorvelFontWeight weight)
{
    static QHash<QString, QFont> fonts;
    const QString key = QString::number(size) + QLatin1Char('/') + QString::number(int(weight));
    auto found = fonts.find(key);
    if (found == fonts.end())
        found = fonts.insert(key, corvel::corvelFont(size, weight).font());
    return *found;
}

}

// The dialogue in display mode: at most two wrapped lines in a fixed height, so that a change of
// one row's text never asks the list to measure every row again.
class KeywordRowDialogue : public QWidget {
public:
    explicit KeywordRowDialogue(QWidget* parent) : QWidget(parent)
    {
        setFont(kitFont(12, CorvelFontWeight::regular));
        // Two line spacings plus 2, e.g. a line spacing of 15 gives a height of 32; text past two
        // lines is clipped.
        setFixedHeight(QFontMetrics(this->font()).lineSpacing() * 2 + 2);
        // An ignored horizontal policy stops long dialogue from widening the row.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setText(const QString& text, const QColor& color)
    {
        // An unchanged text and colour skip the repaint.
        if (text == m_text && color == m_color)
            return;
        m_text = text;
        m_color = color;
        update();
    }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(m_color);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_text);
    }

private:
    QString m_text;
    QColor m_color;
};

namespace {

// The number badge: the text centred on a rounded fill of its own colour.
class NumberBadge : public QLabel {
public:
    explicit NumberBadge(QWidget* parent) : QLabel(parent) {}
    void setFill(const QColor& fill)
    {
        if (fill == m_fill)
            return;
        m_fill = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 4, 4);
            painter.fillPath(path, m_fill);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor m_fill;
};

QColor systemGray() { return QColor::fromRgbF(0.56f, 0.56f, 0.58f); }

// Disabled halves the alpha, e.g. opaque 1.0 becomes 0.5 and 0.5 becomes 0.25.
QColor dimmed(const QColor& color, bool enabled)
{
    return enabled ? color : corvel::withOpacity(color, color.alphaF() * 0.5);
}

}

KeywordRow::KeywordRow(AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(&appState)
{
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(12);

    // The chip frame wraps the toggle; refreshLook finds it again through the toggle's parent
    // widget to set its selected look.
    auto* chrome = new corvel::CorvelChipChromeFrame(true, Color::corvelAccent(), corvel::CorvelChipStyle::colored(Color::corvelAccent()),
                                                     corvel::CorvelChipSize::compact, this);
    m_toggle = ClassicListKit::symbolButton(QStringLiteral("checkmark"), 12, Color::corvelAccent(),
                                            QStringLiteral("Enable or disable this line for keyword export"), chrome, corvel::CorvelEdge::bottom, true);
    chrome->layout()->addWidget(m_toggle);
    row->addWidget(chrome);
    connect(m_toggle, &QToolButton::clicked, this, &KeywordRow::toggleEnabled);

    m_badge = new NumberBadge(this);
    m_badge->setFixedSize(40, 20);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFont(Typography::mono(11));
    // Background fill is off so the badge's own rounded fill shows its rounded corners.
    m_badge->setAutoFillBackground(false);
    row->addWidget(m_badge);

    m_display = new QWidget(this);
    auto* display = new QHBoxLayout(m_display);
    display->setContentsMargins(0, 0, 0, 0);
    display->setSpacing(12);
    auto* speaker = new QWidget(m_display);
    speaker->setFixedWidth(90);
    auto* speakerRow = new QHBoxLayout(speaker);
    speakerRow->setContentsMargins(0, 0, 0, 0);
    speakerRow->setSpacing(4);
    // Starts with no colour; refreshLook sets it from the speaker colour.
    m_dot = new corvel::CorvelDot(QColor(), 8, speaker);
    m_name = new QLabel(speaker);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(kitFont(12, CorvelFontWeight::demiBold));
    speakerRow->addWidget(m_dot);
    speakerRow->addWidget(m_name, 1);
    display->addWidget(speaker);
    m_dialogue = new KeywordRowDialogue(m_display);
    display->addWidget(m_dialogue, 1);
    m_split = ClassicListKit::symbolButton(QStringLiteral("arrow.triangle.branch"), 12, Color::orange(),
                                           QStringLiteral("Split: Break this line into multiple separate lines"), m_display, corvel::CorvelEdge::bottom, true);
    m_edit = ClassicListKit::symbolButton(QStringLiteral("square.and.pencil"), 12, Color::corvelAccent(),
                                          QStringLiteral("Edit: Change character name or dialogue text"), m_display, corvel::CorvelEdge::bottom, true);
    m_delete = ClassicListKit::symbolButton(QStringLiteral("xmark.circle"), 12, Color::red(),
                                            QStringLiteral("Delete: Remove this line from the script"), m_display, corvel::CorvelEdge::bottom, true);
    display->addWidget(m_split);
    display->addWidget(m_edit);
    display->addWidget(m_delete);
    row->addWidget(m_display, 1);
    connect(m_split, &QToolButton::clicked, this, [this]() { call(m_actions.onSplit); });
    connect(m_edit, &QToolButton::clicked, this, &KeywordRow::startEdit);
    connect(m_delete, &QToolButton::clicked, this, [this]() { call(m_actions.onDelete); });
}

// An unset callback is ignored, so the host may leave any action empty.
void KeywordRow::call(const std::function<void()>& action) const
{
    if (action)
        action();
}

void KeywordRow::setLine(const DialogueKeyword& keyword, const QString& displayNumber, bool isEditing,
                         const QColor& speakerColor)
{
    // Any difference in the keyword, the number or the speaker colour, or the first call, counts
    // as a change of line.
    const bool lineChanged = !m_hasLine || !(keyword == m_keyword) || displayNumber != m_displayNumber
        || speakerColor != m_speakerColor;
    const bool modeChanged = !m_hasLine || isEditing != m_isEditing;
    m_hasLine = true;
    m_keyword = keyword;
    m_displayNumber = displayNumber;
    m_speakerColor = speakerColor;
    m_isEditing = isEditing;
    if (modeChanged) {
        if (isEditing) {
            buildEditor();
            // Initialises once per keyword id, so repeated setLine calls during editing do not
            // wipe what the user has typed.
            if (m_initializedForKeywordId != m_keyword.id) {
                m_initializedForKeywordId = m_keyword.id;
                setUpEditingState();
                // The focus is moved after 100 ms, and a QPointer guards it: it is skipped if the
                // field is gone or hidden by then.
                QPointer<QLineEdit> field(m_dialogueField);
                QTimer::singleShot(100, this, [field]() {
                    if (field && field->isVisible())
                        field->setFocus(Qt::OtherFocusReason);
                });
            }
        } else {
            // Cleared so the next edit of the same keyword reloads its fields.
            m_initializedForKeywordId.reset();
        }
        m_display->setVisible(!isEditing);
        // m_editor stays null until the first switch into editing.
        if (m_editor)
            m_editor->setVisible(isEditing);
    }
    if (lineChanged || modeChanged)
        refreshLook();
}

void KeywordRow::refreshLook()
{
    // The keyword's isSelected flag decides the enabled or dimmed look of every part.
    const bool enabled = m_keyword.isSelected;
    m_toggle->setIcon(ClassicListKit::icon(enabled ? QStringLiteral("checkmark") : QStringLiteral("circle"), 12,
                                           enabled ? Color::corvelAccent() : Color::corvelTextSecondary()));
    if (auto* chrome = qobject_cast<corvel::CorvelChipChromeFrame*>(m_toggle->parentWidget()))
        chrome->setSelected(enabled);
    // Only a new number reinstalls the tooltip, which keeps repeated refreshes cheap.
    if (m_badge->text() != m_displayNumber) {
        m_badge->setText(m_displayNumber);
        const QString help = QStringLiteral("Line %1 in this scene – colour indicates speaker").arg(m_displayNumber);
        // Before the first hover the tooltip is registered lazily; after goLive it is installed at
        // once.
        if (m_tooltipsLive)
            corvel::CorvelTooltip::install(m_badge, help);
        else
            ClassicListKit::setLazyTooltip(m_badge, help);
    }
    static_cast<NumberBadge*>(m_badge)->setFill(dimmed(enabled ? m_speakerColor : systemGray(), enabled));
    ClassicListKit::setTextColor(m_badge, dimmed(Color::white(), enabled));
    static_cast<corvel::CorvelDot*>(m_dot)->setColor(dimmed(m_speakerColor, enabled));
    m_name->setText(m_keyword.character);
    ClassicListKit::setTextColor(m_name, dimmed(m_speakerColor, enabled));
    m_dialogue->setText(m_keyword.dialogue, dimmed(Color::primary(), enabled));
    // Hover and enabled multiply, e.g. not hovered and disabled gives 0.5 × 0.5 = 0.25.
    const double actionOpacity = (m_hovered ? 1.0 : 0.5) * (enabled ? 1.0 : 0.5);
    m_split->setIcon(ClassicListKit::icon(QStringLiteral("arrow.triangle.branch"), 12, corvel::withOpacity(Color::orange(), actionOpacity)));
    m_edit->setIcon(ClassicListKit::icon(QStringLiteral("square.and.pencil"), 12, corvel::withOpacity(Color::corvelAccent(), actionOpacity)));
    m_delete->setIcon(ClassicListKit::icon(QStringLiteral("xmark.circle"), 12, corvel::withOpacity(Color::red(), actionOpacity)));
    update();
}

QString KeywordRow::dialogueText() const
{
    return m_dialogue->text();
}

QStringList KeywordRow::existingCharacters() const
{
    // Without an AppState the picker gets only the custom option.
    return m_appState ? KeywordRowModel::existingCharacters(m_appState->keywords()) : QStringList();
}

void KeywordRow::buildEditor()
{
    if (m_editor)
        return;
    m_editor = new QWidget(this);
    auto* editor = new QHBoxLayout(m_editor);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setSpacing(12);
    m_picker = new QComboBox(m_editor);
    m_picker->setFont(kitFont(12, CorvelFontWeight::demiBold));
    m_picker->setFixedWidth(100);
    m_picker->setAccessibleName(QStringLiteral("Character"));
    m_customField = new QLineEdit(m_editor);
    m_customField->setPlaceholderText(QStringLiteral("New character..."));
    m_customField->setAccessibleName(QStringLiteral("New character"));
    m_customField->setFont(kitFont(12, CorvelFontWeight::demiBold));
    m_customField->setFixedWidth(100);
    m_dialogueField = new QLineEdit(m_editor);
    m_dialogueField->setPlaceholderText(QStringLiteral("Dialogue"));
    m_dialogueField->setAccessibleName(QStringLiteral("Dialogue"));
    m_dialogueField->setFont(kitFont(12, CorvelFontWeight::regular));
    m_save = ClassicListKit::symbolButton(QStringLiteral("checkmark.circle.fill"), 12, Color::green(),
                                          QStringLiteral("Save changes"), m_editor);
    m_cancel = ClassicListKit::symbolButton(QStringLiteral("xmark.circle.fill"), 12, Color::red(),
                                            QStringLiteral("Cancel editing"), m_editor);
    editor->addWidget(m_picker);
    editor->addWidget(m_customField);
    editor->addWidget(m_dialogueField, 1);
    editor->addWidget(m_save);
    editor->addWidget(m_cancel);
    // The editor joins the row's layout after the display, and setLine keeps only one of the two
    // visible.
    static_cast<QHBoxLayout*>(layout())->addWidget(m_editor, 1);
    m_editor->hide();

    connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_state.editingCharacter = m_picker->itemData(index).toString();
        // Choosing the custom option shows the new-name field.
        m_state.useCustomCharacter = m_state.editingCharacter == KeywordRowModel::customOption;
        m_customField->setVisible(m_state.useCustomCharacter);
    });
    connect(m_customField, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.customCharacter = text; });
    connect(m_dialogueField, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.editingDialogue = text; });
    // Return in the name field moves on to the dialogue instead of saving.
    connect(m_customField, &QLineEdit::returnPressed, this, [this]() { m_dialogueField->setFocus(Qt::OtherFocusReason); });
    connect(m_dialogueField, &QLineEdit::returnPressed, this, &KeywordRow::saveAndEndEdit);
    connect(m_save, &QToolButton::clicked, this, &KeywordRow::saveAndEndEdit);
    connect(m_cancel, &QToolButton::clicked, this, &KeywordRow::cancelEdit);
}

void KeywordRow::setUpEditingState()
{
    // Rebuilds the editing values from the keyword and the current speakers; the fields are filled
    // only if the editor exists.
    m_state = KeywordRowModel::editingState(m_keyword, existingCharacters());
    if (m_editor)
        showEditingState();
}

void KeywordRow::showEditingState()
{
    // Blocking stops the refill from running the index handler and overwriting editingCharacter;
    // findData gives -1, no entry, for a name not in the list.
    const QSignalBlocker blockPicker(m_picker);
    m_picker->clear();
    for (const QString& name : existingCharacters())
        m_picker->addItem(name, name);
    m_picker->insertSeparator(m_picker->count());
    m_picker->addItem(KeywordRowModel::customOption, KeywordRowModel::customOption);
    m_picker->setCurrentIndex(m_picker->findData(m_state.editingCharacter));
    m_customField->setText(m_state.customCharacter);
    m_customField->setVisible(m_state.useCustomCharacter);
    m_dialogueField->setText(m_state.editingDialogue);
}

void KeywordRow::startEdit()
{
    setUpEditingState();
    // A row already editing keeps its (refilled) fields: the host's answer changes no mode.
    if (m_isEditing)
        m_initializedForKeywordId = m_keyword.id;
    call(m_actions.onStartEdit);
}

void KeywordRow::cancelEdit()
{
    call(m_actions.onEndEdit);
}

void KeywordRow::saveAndEndEdit()
{
    // The change is written to the app state before the host is told to end editing.
    if (m_appState)
        KeywordRowModel::save(*m_appState, m_keyword.id, m_state);
    call(m_actions.onEndEdit);
}

void KeywordRow::toggleEnabled()
{
    // Only the selected flag is passed, as the inverse of the current value, with std::nullopt for
    // the other three; the look follows when the host calls setLine with the updated keyword.
    if (m_appState)
        m_appState->updateKeyword(m_keyword.id, std::nullopt, std::nullopt, std::nullopt, !m_keyword.isSelected);
}

QMenu* KeywordRow::buildContextMenu(QWidget* parent)
{
    // The menu actions use the same callbacks as the row's buttons.
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Edit"), this, &KeywordRow::startEdit);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Add Row Above"), this, [this]() { call(m_actions.onInsertAbove); });
    menu->addAction(QStringLiteral("Add Row Below"), this, [this]() { call(m_actions.onInsertBelow); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Split Line"), this, [this]() { call(m_actions.onSplit); });
    menu->addAction(QStringLiteral("Delete"), this, [this]() { call(m_actions.onDelete); });
    return menu;
}

void KeywordRow::paintEvent(QPaintEvent* event)
{
    // The hover fill is drawn after the base paint, and child widgets paint on top of it.
    QWidget::paintEvent(event);
    if (!m_hovered)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(path, Color::corvelHover());
}

void KeywordRow::goLive()
{
    // Runs only once per row.
    if (m_tooltipsLive)
        return;
    m_tooltipsLive = true;
    ClassicListKit::installLazyTooltips(this);
}

void KeywordRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    goLive();
    m_hovered = true;
    // Lifts the row above its sibling widgets while hovered.
    raise();
    refreshLook();
}

void KeywordRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    refreshLook();
}

void KeywordRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double-click while already editing only swallows the event.
    if (!m_isEditing)
        startEdit();
    event->accept();
}

void KeywordRow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = buildContextMenu(this);
    // The menu deletes itself when closed, and popup returns at once without waiting.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}
