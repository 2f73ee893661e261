/*
 * Builds the title quick-add panel with two tabs: Titles lists the session's title labels filtered
 * by the field, Script Keywords lists keyword search results, and a click on either inserts a
 * title at the playhead through TitleEditing. In the Titles tab, text that
 * KeywordPopupRules::digitPick matches against the shown labels inserts that label without a
 * click. rebuild() redraws rows, header and empty text from the current source and filter.
 * m_inserting stops rebuilds while insert() changes the editor and clears the field. Closing only
 * clears the editor's showTitleQuickAdd flag.
 */
#include "views/palette/MiniTimelineTitleQuickAddOverlay.h"

#include "editor/EditorState.h"
#include "editor/editing/KeywordChange.h"
#include "editor/editing/TitleEditing.h"
#include "views/palette/KeywordPopupRules.h"
#include "views/palette/PopupParts.h"
#include "views/palette/ScopedKeywordSearchRow.h"
#include "views/timeline/TimelineStyle.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace TimelineStyle;

namespace {

// A row of the Titles tab: its digit (rows 1 to 9) in a 16-point column, then the label.
class TitleRow : public QAbstractButton {
public:
    // Painted by hand; no focus, so the keyboard stays in the filter field.
    TitleRow(int position, const QString& label, QWidget* parent) : QAbstractButton(parent), m_position(position)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Positions 0 to 8 show "1" to "9"; from the tenth row on the digit column is blank.
    QString digit() const { return m_position < 9 ? QString::number(m_position + 1) : QString(); }
    // 200 is a nominal width; the expanding policy stretches rows to the list.
    QSize sizeHint() const override { return QSize(200, QFontMetrics(systemFont(11)).height() + 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(shape, white(0.06));
        // Content is inset 8 by 4; the digit takes a 16-point column and the label starts 22
        // points in, leaving a 6-point gap.
        const QRectF content = QRectF(rect()).adjusted(8, 4, -8, -4);
        painter.setFont(systemFont(11, QFont::Bold));
        painter.setPen(yellow(0.7));
        painter.drawText(QRectF(content.left(), content.top(), 16, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         digit());
        painter.setFont(systemFont(11));
        painter.setPen(white(0.85));
        const QRectF labelRect(content.left() + 22, content.top(), content.width() - 22, content.height());
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(systemFont(11)).elidedText(text(), Qt::ElideRight, labelRect.width()));
    }

private:
    int m_position;
};

// A checkable tab button without focus, so clicks never take the keyboard from the field.
QPushButton* segment(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAccessibleName(text);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: rgba(255,255,255,20); border: none; padding: 3px 8px; }"
        "QPushButton:checked { background: rgba(255,255,255,64); }"));
    return button;
}

}

MiniTimelineTitleQuickAddOverlay::MiniTimelineTitleQuickAddOverlay(EditorState& editor, QWidget* parent)
    : TimelinePopupPanel(popupWidth, 2, parent)
    , m_editor(editor)
{
    setAccessibleName(QStringLiteral("Title Quick Add"));
    column()->addWidget(makeHeader(QString(), &m_title, &m_close));
    connect(static_cast<QAbstractButton*>(m_close), &QAbstractButton::clicked, this, [this]() { close(); });

    auto* tabs = new QWidget(this);
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 4);
    tabRow->setSpacing(0);
    auto* titles = segment(QStringLiteral("Titles"), tabs);
    auto* keywords = segment(QStringLiteral("Script Keywords"), tabs);
    auto* group = new QButtonGroup(tabs);
    // Exclusive, so exactly one tab stays checked.
    group->setExclusive(true);
    group->addButton(titles);
    group->addButton(keywords);
    titles->setChecked(true);
    tabRow->addWidget(titles, 1);
    tabRow->addWidget(keywords, 1);
    m_titlesTab = titles;
    m_keywordsTab = keywords;
    connect(titles, &QAbstractButton::clicked, this, [this]() { setSource(Source::titles); });
    connect(keywords, &QAbstractButton::clicked, this, [this]() { setSource(Source::keywords); });
    column()->addWidget(tabs);

    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Filter, or type a number to pick it…"));
    m_field->setAccessibleName(QStringLiteral("Filter"));
    m_field->setFont(systemFont(11));
    column()->addWidget(m_field);
    m_scroll = PopupParts::listScroll(this, &m_rowsHost, &m_rowsLayout, 2);
    column()->addWidget(m_scroll);
    m_empty = PopupParts::emptyText(QString(), this);
    column()->addWidget(m_empty);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) { handleSearchChange(text); });
    connect(&m_editor, &EditorState::changed, this, [this](EditorState::Field field) {
        // insert() changes titles and keywords itself; skipping rebuilds while m_inserting is set
        // avoids redrawing mid-insert.
        if (!m_inserting && (field == EditorState::Field::zusatztitel || field == EditorState::Field::keywords))
            rebuild();
    });
    rebuild();
    // Focus deferred to after the panel is shown; dropped if the field is deleted first.
    QTimer::singleShot(0, m_field, [field = m_field]() { field->setFocus(Qt::OtherFocusReason); });
}

QString MiniTimelineTitleQuickAddOverlay::search() const { return m_field->text(); }

QStringList MiniTimelineTitleQuickAddOverlay::filtered() const
{
    return KeywordPopupRules::filterLabels(m_editor.allZusatztitelLabels(), search());
}

QString MiniTimelineTitleQuickAddOverlay::headerText() const
{
    return m_source == Source::titles ? QStringLiteral("Insert Existing Title")
                                      : QStringLiteral("Insert Script Keyword as Title");
}

void MiniTimelineTitleQuickAddOverlay::setSource(Source source)
{
    m_source = source;
    // Set explicitly so the tabs also follow calls not made from a tab click.
    m_titlesTab->setChecked(source == Source::titles);
    m_keywordsTab->setChecked(source == Source::keywords);
    rebuild();
}

QList<QAbstractButton*> MiniTimelineTitleQuickAddOverlay::rowButtons() const
{
    QList<QAbstractButton*> out;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (auto* button = qobject_cast<QAbstractButton*>(m_rowsLayout->itemAt(i)->widget()))
            out.append(button);
    }
    return out;
}

void MiniTimelineTitleQuickAddOverlay::handleSearchChange(const QString& text)
{
    // insert() clears the field, which comes back here through textChanged; the flag turns that
    // into a no-op.
    if (m_inserting)
        return;
    if (m_source == Source::titles) {
        // Matched against the labels from the last rebuild, i.e. the digits the user can see,
        // before the list is rebuilt for the new text.
        if (const std::optional<QString> picked = KeywordPopupRules::digitPick(text, m_shownLabels)) {
            insert(*picked);
            return;
        }
    }
    rebuild();
}

void MiniTimelineTitleQuickAddOverlay::rebuild()
{
    m_title->setText(headerText());
    PopupParts::clearLayout(m_rowsLayout);
    m_shownRows.clear();
    m_shownLabels = filtered();
    if (m_source == Source::titles) {
        for (int i = 0; i < m_shownLabels.size(); ++i) {
            auto* row = new TitleRow(i, m_shownLabels[i], m_rowsHost);
            const QString label = m_shownLabels[i];
            connect(row, &QAbstractButton::clicked, this, [this, label]() { insert(label); });
            m_rowsLayout->addWidget(row);
            // The recorded text carries the visible digit, e.g. "1 Intro" for the first row; rows
            // past the ninth are recorded by label alone.
            m_shownRows << (row->digit().isEmpty() ? label : row->digit() + QLatin1Char(' ') + label);
        }
        // An empty session and a filter that excludes everything get different messages.
        m_emptyText = m_shownLabels.isEmpty() ? (m_editor.allZusatztitelLabels().isEmpty()
                                                     ? QStringLiteral("No titles used yet in this session.")
                                                     : QStringLiteral("No match."))
                                              : QString();
    } else {
        const QList<DialogueKeyword> lines = KeywordChange::scopedKeywordSearchResults(m_editor, search());
        for (const DialogueKeyword& line : lines) {
            auto* row = new ScopedKeywordSearchRow(line, m_editor.speakerColors.color(line.character),
                                                   ScopedKeywordSearchRow::Metrics(), false,
                                                   [this, line]() { insert(line); }, m_rowsHost);
            m_rowsLayout->addWidget(row);
            m_shownRows << line.displayText();
        }
        m_emptyText = lines.isEmpty() ? (m_editor.allKeywords().isEmpty()
                                             ? QStringLiteral("No script keywords in this session.")
                                             : QStringLiteral("No match"))
                                      : QString();
    }
    m_rowsLayout->addStretch(1);
    int height = 0;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (QWidget* w = m_rowsLayout->itemAt(i)->widget())
            height += w->sizeHint().height() + m_rowsLayout->spacing();
    }
    // Same height sum as the replace picker, but kept between 120 and 320.
    m_scroll->setFixedHeight(std::clamp(height, 120, 320));
    // Visibility follows the empty text, not the row count.
    m_scroll->setVisible(m_emptyText.isEmpty());
    m_empty->setText(m_emptyText);
    m_empty->setVisible(!m_emptyText.isEmpty());
}

void MiniTimelineTitleQuickAddOverlay::insert(const QString& label)
{
    // The flag spans the insert, the close and the field clear, so none of their signals trigger a
    // rebuild.
    m_inserting = true;
    TitleEditing::insertZusatztitelAtPlayhead(m_editor, label);
    // Clearing the flag lets the host drop the panel.
    m_editor.setShowTitleQuickAdd(false);
    m_field->clear();
    m_inserting = false;
}

void MiniTimelineTitleQuickAddOverlay::insert(const DialogueKeyword& line)
{
    // A script keyword is inserted as a title by its display text.
    insert(line.displayText());
}

void MiniTimelineTitleQuickAddOverlay::close() { m_editor.setShowTitleQuickAdd(false); }
