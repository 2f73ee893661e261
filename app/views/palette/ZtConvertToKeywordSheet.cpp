/*
 * A modal dialog that converts one additional title into a script line. The user names a character
 * and picks either a new sequential keyword or a variant of an existing line. The work is then
 * handed to TitleEditing::convertZusatztitelToKeyword. Every input change ends in refresh(), which
 * rebuilds the heading, the new-option label, the base list's visibility and the Convert button's
 * state, and then resizes the dialog. A base row's check mark is fixed when the row is made, so
 * choosing a base rebuilds the whole base list. The static helpers hold the rules, so they can be
 * checked without building a dialog.
 */
#include "views/palette/ZtConvertToKeywordSheet.h"

#include "core/TextTrimming.h"
#include "editor/EditorState.h"
#include "editor/editing/ScriptOrderLookup.h"
#include "editor/editing/TitleEditing.h"
#include "model/AppState.h"
#include "model/keywords/KeywordNumbering.h"
#include "views/palette/PopupParts.h"
#include "views/timeline/TimelineStyle.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace TimelineStyle;

namespace {

// A line of the base list: number, character, the first 35 characters of the dialogue, and a
// check mark on the chosen base, whose fill is stronger.
class BaseRow : public QAbstractButton {
public:
    // The row keeps its own copy of the line and a fixed chosen flag, so a change of selection
    // needs new rows rather than an update to this one.
    BaseRow(const DialogueKeyword& line, const QColor& color, bool chosen, QWidget* parent)
        : QAbstractButton(parent), m_line(line), m_color(color), m_chosen(chosen)
    {
        setAccessibleName(line.displayNumber() + QLatin1Char(' ') + line.character);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The height is the 11-point line height plus 8 for the 4-point top and bottom insets that
    // paintEvent uses. The width of 300 is only a hint, since the row expands horizontally.
    QSize sizeHint() const override { return QSize(300, QFontMetrics(systemFont(11)).height() + 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        // The chosen row is filled at 0.25 alpha of the speaker colour and every other row at
        // 0.08.
        painter.fillPath(shape, withAlpha(m_color, m_chosen ? 0.25 : 0.08));
        const QRectF c = QRectF(rect()).adjusted(8, 4, -8, -4);
        const QFont bold = systemFont(11, QFont::Bold);
        painter.setFont(bold);
        painter.setPen(yellow(0.7));
        // The number column is at least 34 wide and grows for a longer label. The character and
        // dialogue columns then shift right instead of overlapping it.
        const double numberWidth = std::max(34.0, QFontMetricsF(bold).horizontalAdvance(m_line.displayNumber()));
        painter.drawText(QRectF(c.left(), c.top(), numberWidth, c.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         m_line.displayNumber());
        double x = c.left() + numberWidth + 6;
        painter.setPen(m_color);
        painter.drawText(QRectF(x, c.top(), 65, c.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(bold).elidedText(m_line.character, Qt::ElideRight, 65));
        // Skips the 65-point character column plus a 6-point gap.
        x += 71;
        painter.setFont(systemFont(11));
        painter.setPen(QColor(Qt::white));
        // The dialogue gets the remaining width less 16, which keeps clear of the 14-point
        // check-mark column. It is cut to 35 characters, not elided, before drawing.
        painter.drawText(QRectF(x, c.top(), c.right() - x - 16, c.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         m_line.dialogue.left(35));
        if (m_chosen) {
            painter.setFont(systemFont(10, QFont::Bold));
            painter.drawText(QRectF(c.right() - 14, c.top(), 14, c.height()), Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("✓"));
        }
    }

private:
    DialogueKeyword m_line;
    QColor m_color;
    bool m_chosen;
};

}

ZtConvertToKeywordSheet::ZtConvertToKeywordSheet(EditorState& editor, const QUuid& ztId, QWidget* parent)
    : QDialog(parent)
    , m_editor(editor)
    , m_ztId(ztId)
{
    setWindowTitle(QStringLiteral("Convert to Keyword"));
    setModal(true);
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    m_heading = new QLabel(this);
    QFont headline = m_heading->font();
    headline.setBold(true);
    m_heading->setFont(headline);
    m_heading->setWordWrap(true);
    column->addWidget(m_heading);
    // The field is prefilled before textChanged is connected, so the prefill triggers no refresh.
    // The refresh() call at the end of the constructor covers it.
    m_character = new QLineEdit(defaultCharacter(editor), this);
    m_character->setPlaceholderText(QStringLiteral("Character"));
    m_character->setAccessibleName(QStringLiteral("Character"));
    column->addWidget(m_character);
    m_newOption = new QRadioButton(this);
    m_variantOption = new QRadioButton(QStringLiteral("Variant of an existing keyword"), this);
    auto* group = new QButtonGroup(this);
    group->addButton(m_newOption);
    group->addButton(m_variantOption);
    // This is checked before the toggled connections exist, so setMode does not run here. m_mode
    // already starts as newSequential.
    m_newOption->setChecked(true);
    column->addWidget(m_newOption);
    column->addWidget(m_variantOption);
    m_baseScroll = PopupParts::listScroll(this, &m_baseHost, &m_baseLayout, 2);
    m_baseScroll->setMaximumHeight(200);
    column->addWidget(m_baseScroll);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Convert is the default button, so Return in the character field triggers it. Cancel must not
    // become the default when it gets focus.
    m_cancel->setAutoDefault(false);
    m_convert = new QPushButton(QStringLiteral("Convert"), this);
    m_convert->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_convert);
    column->addLayout(buttons);

    // Typing updates only the Convert button's state and the labels. The character is read again
    // when convert() runs.
    connect(m_character, &QLineEdit::textChanged, this, [this]() { refresh(); });
    // Switching options emits toggled on both buttons, false for one and true for the other. Only
    // the true branch acts, so setMode runs once per switch.
    connect(m_newOption, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setMode(Mode::newSequential);
    });
    connect(m_variantOption, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setMode(Mode::variant);
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_convert, &QPushButton::clicked, this, &ZtConvertToKeywordSheet::convert);
    // Both calls run after the connections so the first view matches the initial inputs.
    rebuildBaseList();
    refresh();
}

bool ZtConvertToKeywordSheet::canConvert(const QString& character, Mode mode, const std::optional<QUuid>& selectedBaseId)
{
    // White space other than line breaks counts as empty.
    bool blank = true;
    // Only characters that are spaces but not line breaks keep the value blank. For example, "
    // \t" is blank, while a lone "\n" counts as content.
    for (const QChar c : character) {
        if (!c.isSpace() || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            blank = false;
            break;
        }
    }
    // In newSequential mode a leftover base selection is ignored. A variant needs a selected base.
    return !blank && (mode == Mode::newSequential || selectedBaseId.has_value());
}

QString ZtConvertToKeywordSheet::convertedCharacter(const QString& typed)
{
    // Trims spaces and tabs, then upper-cases. For example, " anna\t" is stored as "ANNA".
    return TextTrimming::trimSpacesAndTabs(typed).toUpper();
}

QString ZtConvertToKeywordSheet::defaultCharacter(const EditorState& editor)
{
    // Only the clip's first keyword entry is consulted. An unknown id, no keywords or no app state
    // all give an empty string.
    if (editor.keywords().isEmpty() || !editor.appState())
        return QString();
    const std::optional<DialogueKeyword> line = editor.appState()->keywordFor(editor.keywords().first().keywordId);
    return line ? line->character : QString();
}

QString ZtConvertToKeywordSheet::titleLabel(const EditorState& editor, const QUuid& ztId)
{
    // A linear search over the current titles. A title removed since the dialog opened yields an
    // empty label, and the heading then shows empty quotes.
    for (const EditorState::ZusatztitelBlock& title : editor.zusatztitel()) {
        if (title.id == ztId)
            return title.label;
    }
    return QString();
}

QString ZtConvertToKeywordSheet::headingText() const
{
    return QStringLiteral("Convert \u201C") + titleLabel(m_editor, m_ztId) + QStringLiteral("\u201D to Keyword");
}

QString ZtConvertToKeywordSheet::newOptionText() const
{
    // Recomputed on every refresh, so the number offered follows changes to the document while the
    // dialog is open.
    const ScriptOrderLookup::Placement placement =
        ScriptOrderLookup::newKeywordPlacement(m_editor, ScriptOrderLookup::zusatztitelConversionScene(m_editor));
    return QStringLiteral("New keyword (#") + KeywordNumbering::label(placement.number) + QStringLiteral(")");
}

void ZtConvertToKeywordSheet::setMode(Mode mode)
{
    m_mode = mode;
    // Keeps the radios in step when setMode is called directly. When called from a toggled slot,
    // the buttons already hold these states, so no toggled signal is emitted again.
    m_newOption->setChecked(mode == Mode::newSequential);
    m_variantOption->setChecked(mode == Mode::variant);
    refresh();
}

void ZtConvertToKeywordSheet::selectBase(const QUuid& id)
{
    // The selection survives switching modes. The list is rebuilt because the check mark is fixed
    // at row construction.
    m_selectedBaseId = id;
    rebuildBaseList();
    refresh();
}

QList<QAbstractButton*> ZtConvertToKeywordSheet::baseRows() const
{
    QList<QAbstractButton*> out;
    // The layout also holds a trailing stretch, whose widget() is null. qobject_cast of null gives
    // null, so the stretch is skipped.
    for (int i = 0; i < m_baseLayout->count(); ++i) {
        if (auto* button = qobject_cast<QAbstractButton*>(m_baseLayout->itemAt(i)->widget()))
            out.append(button);
    }
    return out;
}

void ZtConvertToKeywordSheet::rebuildBaseList()
{
    PopupParts::clearLayout(m_baseLayout);
    for (const DialogueKeyword& line : m_editor.allKeywords()) {
        // Each row's chosen flag comes from comparing the optional selection with the line id, so
        // no row is marked while nothing is selected.
        auto* row = new BaseRow(line, m_editor.speakerColors.color(line.character), m_selectedBaseId == line.id, m_baseHost);
        const QUuid id = line.id;
        // The id is captured by value. The lambda must not refer to the row, which the next
        // rebuild replaces.
        connect(row, &QAbstractButton::clicked, this, [this, id]() { selectBase(id); });
        m_baseLayout->addWidget(row);
    }
    // The stretch packs the rows at the top of the scroll area.
    m_baseLayout->addStretch(1);
}

void ZtConvertToKeywordSheet::refresh()
{
    m_heading->setText(headingText());
    m_newOption->setText(newOptionText());
    // The base list is shown only for a variant. Hiding it lets adjustSize shrink the dialog.
    m_baseScroll->setVisible(m_mode == Mode::variant);
    m_convert->setEnabled(canConvert(m_character->text(), m_mode, m_selectedBaseId));
    adjustSize();
}

void ZtConvertToKeywordSheet::convert()
{
    // Repeats the button's rule so that a direct call to convert() cannot convert invalid input.
    if (!canConvert(m_character->text(), m_mode, m_selectedBaseId))
        return;
    // A variant is used only when a base is present. The check also keeps the dereference guarded.
    const TitleEditing::ZtConversionMode mode = m_mode == Mode::variant && m_selectedBaseId
        ? TitleEditing::ZtConversionMode::variantOf(*m_selectedBaseId)
        : TitleEditing::ZtConversionMode::newSequential();
    // The stored character is the trimmed, upper-cased value, not the raw text.
    TitleEditing::convertZusatztitelToKeyword(m_editor, m_ztId, convertedCharacter(m_character->text()), mode);
    accept();
}
