/*
 * Builds the shared widgets of the timeline popups and runs the keyword insert form against a
 * MiniTimelineEditor pane. listScroll, divider, actionButton and emptyText each return a new
 * widget parented to the widget the caller passes; clearLayout and lineRows work on the column
 * that listScroll hands back. The insert form is used in two steps: prefillInsertForm sets the
 * pane's form fields and opens the form, then submitInsertForm checks those same fields, inserts
 * the line and closes the form only on success.
 */
#include "views/palette/PopupParts.h"

#include "editor/editing/KeywordPlacement.h"
#include "views/palette/KeywordInsertFormView.h"
#include "views/palette/KeywordLineRow.h"
#include "views/palette/KeywordPopupRules.h"
#include "views/timeline/MiniTimelineEditor.h"
#include "views/timeline/TimelineStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace TimelineStyle;

namespace PopupParts {

QScrollArea* listScroll(QWidget* parent, QWidget** content, QVBoxLayout** column, int spacing)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The second selector reaches the viewport's child, the content widget, so neither the area
    // nor the list behind the rows paints over the panel's own fill.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* inner = new QWidget();
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Rows inserted above this stretch stay packed at the top when the list is shorter than the
    // area; anything appended after it lands below the empty space.
    layout->addStretch(1);
    scroll->setWidget(inner);
    // Either out-pointer may be null when the caller only needs the scroll area.
    if (content)
        *content = inner;
    if (column)
        *column = layout;
    return scroll;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,28);"));
    return line;
}

QAbstractButton* actionButton(const QString& symbol, const QColor& symbolColor, const QString& text,
                              const QColor& textColor, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setAccessibleName(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    // The layout is set on the button itself, so the symbol and text labels sit inside the
    // button's face.
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    auto* icon = new QLabel(symbol, button);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(symbolColor.name(QColor::HexArgb)));
    auto* label = new QLabel(text, button);
    label->setFont(systemFont(11));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(textColor.name(QColor::HexArgb)));
    // Both labels let mouse events through, so a press anywhere on the row reaches the button and
    // counts as its click.
    for (QLabel* part : {icon, label})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    row->addWidget(label);
    row->addStretch(1);
    // The minimum height follows the labels' row with its 4-point top and bottom margins, so the
    // button is never squeezed below its text.
    button->setMinimumHeight(row->sizeHint().height());
    return button;
}

QLabel* emptyText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(systemFont(11));
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,102); padding: 8px 0px;"));
    return label;
}

void clearLayout(QVBoxLayout* layout)
{
    // Always takes index 0 until nothing is left, so the trailing stretch is removed too and the
    // column ends up with no items.
    while (layout->count() > 0) {
        QLayoutItem* item = layout->takeAt(0);
        if (QWidget* widget = item->widget()) {
            // deleteLater frees the widget only once control returns to the event loop, and the
            // widget keeps its parent until then; hiding it first keeps the old row from showing
            // meanwhile.
            widget->hide();
            widget->deleteLater();
        }
        // Deletes only the layout item; the widget itself is freed by deleteLater.
        delete item;
    }
}

QList<KeywordLineRow*> lineRows(const QVBoxLayout* layout)
{
    QList<KeywordLineRow*> out;
    for (int i = 0; i < layout->count(); ++i) {
        // Items that are not rows, such as the stretch, give null from widget() or from the cast
        // and are skipped.
        if (auto* row = qobject_cast<KeywordLineRow*>(layout->itemAt(i)->widget()))
            out.append(row);
    }
    return out;
}

void prefillInsertForm(MiniTimelineEditor& pane, const std::optional<DialogueKeyword>& line)
{
    // The rules supply the number input and the id to insert after; character and dialogue are
    // cleared each time, so a reopened form never keeps the previous entry.
    const KeywordPopupRules::InsertPrefill prefill = KeywordPopupRules::insertPrefill(line);
    pane.insertAfterKeywordId = prefill.afterKeywordId;
    pane.insertNumberInput = prefill.numberInput;
    pane.insertCharacter.clear();
    pane.insertDialogue.clear();
    pane.showInsertForm = true;
}

bool submitInsertForm(MiniTimelineEditor& pane, KeywordInsertFormView* form, std::optional<double> seconds)
{
    using KeywordPopupRules::InsertCheck;
    // Both failing checks return without touching the pane's fields, so whatever was typed stays
    // in the form.
    switch (KeywordPopupRules::checkInsert(pane.insertCharacter, pane.insertNumberInput)) {
    case InsertCheck::incomplete:
        return false;
    case InsertCheck::unreadableNumber:
        // With no form view the unreadable number shows only as the false result.
        if (form)
            form->setShowsError(true);
        return false;
    case InsertCheck::ready:
        break;
    }
    // Character and dialogue go through the rules' insertTexts before placement, while the number
    // input is passed to placement as typed.
    const KeywordPopupRules::InsertTexts texts = KeywordPopupRules::insertTexts(pane.insertCharacter, pane.insertDialogue);
    KeywordPlacement::insertNewKeyword(pane.editor(), pane.insertNumberInput, pane.insertAfterKeywordId, texts.character,
                                       texts.dialogue, seconds);
    // The form closes only after the insert call has returned.
    pane.showInsertForm = false;
    return true;
}

}
