/*
 * Shows a fixed-size dialog with a title, the keyword text, a search bar, and a two-page body
 * holding the caption list or an empty-state view. Each change to the search text runs refilter,
 * which asks CaptionPickerFilter for the matching captions, stores them in m_filtered, and
 * rebuilds the list. Each list item keeps its position in m_filtered, and a click or activation
 * reads that position back and passes the caption to the onSelect callback. Those positions stay
 * valid only until the next refilter, because both methods rely on m_filtered.
 */
#include "CaptionPickerSheet.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelTooltip.h"
#include "CorvelTypography.h"
#include "core/UserDefaults.h"
#include "matchingrun/CaptionPickerFilter.h"
#include "settings/SettingsKeys.h"
#include "views/components/Typography.h"
#include "views/matching/MatchColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Creates a styled label owned by the given parent widget, so it is deleted with that parent.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    corvel::setTextColor(l, color);
    return l;
}
}

CaptionPickerSheet::CaptionPickerSheet(QList<Caption> captions, const QString& keywordText,
                                       std::function<void(const Caption&)> onSelect, QWidget* parent)
    : QDialog(parent)
    , m_captions(std::move(captions))
    , m_onSelect(std::move(onSelect))
    , m_showTimecodes(UserDefaults::shared().boolValue(SettingsKeys::showTimecodes, true))
{
    setWindowTitle(QStringLiteral("Assign Caption to Keyword"));
    setFixedSize(500, 450);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto* title = label(QStringLiteral("Assign Caption to Keyword"),
                        corvel::corvelFont(14, corvel::CorvelFontWeight::demiBold).font(), corvel::Color::primary(), this);
    title->setAlignment(Qt::AlignCenter);
    auto* line = label(keywordText, corvel::corvelFont(13, corvel::CorvelFontWeight::medium).font(),
                       corvel::Color::corvelTextSecondary(), this);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    // Limits the keyword text to two wrapped lines plus 2 px of slack and cuts off the rest. With
    // a line spacing of 16 px the maximum height is 34 px.
    line->setMaximumHeight(line->fontMetrics().lineSpacing() * 2 + 2);
    auto* titleBlock = new QVBoxLayout();
    titleBlock->setSpacing(8);
    titleBlock->addWidget(title);
    titleBlock->addWidget(line);
    column->addLayout(titleBlock);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("searchBar"));
    // The ID selector keeps the rounded tint on the bar itself and stops it spreading to its child
    // line edit and button.
    bar->setStyleSheet(QStringLiteral("#searchBar { background: %1; border-radius: 8px; }")
                           .arg(corvel::Color::corvelChipFill().name(QColor::HexArgb)));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 8, 8);
    auto* glass = new corvel::CorvelIconImage(QStringLiteral("magnifyingglass"), 13, bar);
    glass->setTint(corvel::Color::corvelTextSecondary());
    barRow->addWidget(glass);
    m_search = new QLineEdit(bar);
    m_search->setPlaceholderText(QStringLiteral("Search captions..."));
    m_search->setFrame(false);
    m_search->setFont(Typography::bodyText());
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    m_search->setAccessibleName(QStringLiteral("Search captions"));
    barRow->addWidget(m_search, 1);
    m_clear = new QPushButton(bar);
    m_clear->setFlat(true);
    m_clear->setIcon(MatchColors::symbolIcon(QStringLiteral("xmark.circle.fill"), 13, corvel::Color::corvelTextSecondary()));
    m_clear->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    m_clear->setCursor(Qt::PointingHandCursor);
    corvel::CorvelTooltip::install(m_clear, QStringLiteral("Clear search"));
    // Starts hidden because the field is empty; the textChanged handler shows the button once
    // there is text.
    m_clear->setVisible(false);
    barRow->addWidget(m_clear);
    column->addWidget(bar);

    m_body = new QStackedWidget(this);
    m_list = new QListWidget(m_body);
    m_list->setAccessibleName(QStringLiteral("Captions"));
    m_list->setFont(corvel::corvelFont(12, corvel::CorvelFontWeight::regular).font());
    m_list->setWordWrap(true);
    m_list->setSpacing(2);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; }"
                                         "QListWidget::item { padding: 4px 0px; }"));
    // The list must be page 0 and the empty state page 1, because refilter and showsEmptyState
    // depend on those indices.
    m_body->addWidget(m_list);
    auto* empty = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* emptyIcon = new corvel::CorvelIconImage(QStringLiteral("doc.text.magnifyingglass"), 32, empty);
    emptyIcon->setTint(corvel::Color::corvelTextSecondary());
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto* emptyText = label(QStringLiteral("No captions found"), Typography::bodyText(), corvel::Color::corvelTextSecondary(), empty);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_body->addWidget(empty);
    column->addWidget(m_body, 1);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Keeps Cancel from acting as the dialog's automatic default button, so pressing Return while
    // searching does not close the sheet.
    m_cancel->setAutoDefault(false);
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);

    // textChanged fires for typing, for setText and for clear, so setSearchText and the clear
    // button also update the button's visibility and the list through this handler.
    connect(m_search, &QLineEdit::textChanged, this, [this]() {
        m_clear->setVisible(!m_search->text().isEmpty());
        refilter();
    });
    // Only empties the field; hiding the button and refiltering follow from the textChanged
    // handler.
    connect(m_clear, &QPushButton::clicked, this, [this]() { m_search->clear(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemClicked, this, &CaptionPickerSheet::rowClicked);
    // Return on a row picks it, as a click does.
    connect(m_list, &QListWidget::itemActivated, this, &CaptionPickerSheet::rowClicked);
    // Fills the list with an empty search and selects the right page before the sheet first
    // appears.
    refilter();
}

QString CaptionPickerSheet::searchText() const
{
    return m_search->text();
}

void CaptionPickerSheet::setSearchText(const QString& text)
{
    // Refilters through textChanged, which QLineEdit emits only when the text actually changes.
    m_search->setText(text);
}

// Joins the parts with spaces. With timecodes shown and clip "A" the result is "<timecode> • A";
// with timecodes hidden it is "• A"; with neither part it is an empty string.
QString CaptionPickerSheet::firstLine(const Caption& caption, bool showTimecodes)
{
    QStringList parts;
    if (showTimecodes)
        parts.append(caption.timecodeString());
    if (caption.clipName)
        parts.append(QStringLiteral("\u2022 ") + *caption.clipName);
    return parts.join(QLatin1Char(' '));
}

bool CaptionPickerSheet::showsEmptyState() const
{
    return m_body->currentIndex() == 1;
}

void CaptionPickerSheet::clickRow(int row)
{
    // QListWidget::item returns null for a row out of range, so a bad row does nothing.
    if (QListWidgetItem* item = m_list->item(row))
        rowClicked(item);
}

void CaptionPickerSheet::refilter()
{
    m_filtered = CaptionPickerFilter::filteredCaptions(m_captions, m_search->text());
    // Deletes the items of the previous filter; their stored indices referred to the old
    // m_filtered.
    m_list->clear();
    for (qsizetype i = 0; i < m_filtered.size(); ++i) {
        const Caption& caption = m_filtered.at(i);
        const QString head = firstLine(caption, m_showTimecodes);
        // When the first line is empty, the row shows only the caption text; otherwise it shows
        // the first line and the text on two lines.
        auto* item = new QListWidgetItem(head.isEmpty() ? caption.text : head + QLatin1Char('\n') + caption.text);
        // Stores the index into m_filtered, not into m_captions, so rowClicked must look the
        // caption up in m_filtered.
        item->setData(Qt::UserRole, static_cast<int>(i));
        item->setToolTip(caption.text);
        m_list->addItem(item);
    }
    // An empty result switches to page 1, the "No captions found" view.
    m_body->setCurrentIndex(m_filtered.isEmpty() ? 1 : 0);
}

void CaptionPickerSheet::rowClicked(QListWidgetItem* item)
{
    const int index = item->data(Qt::UserRole).toInt();
    // Ignores indices outside the current m_filtered and does nothing when no callback was given.
    if (index < 0 || index >= m_filtered.size() || !m_onSelect)
        return;
    // Only reports the choice; the sheet stays open until its owner closes it.
    m_onSelect(m_filtered.at(index));
}
