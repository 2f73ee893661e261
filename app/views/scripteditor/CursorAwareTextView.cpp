/*
 * Keeps the cell exactly as tall as its text. heightForWidth measures the text in a throwaway
 * document, and refit pins both the minimum and maximum height to that value, capped at 200, after
 * every text change and resize. keyPressEvent takes over Return and Tab. m_replacing stops
 * onTextEdited from firing while the text is replaced from outside.
 */
#include "views/scripteditor/CursorAwareTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <cmath>

namespace {
constexpr int kVerticalInset = 3;
constexpr int kMinimumHeight = 20;
}

CursorAwareTextView::CursorAwareTextView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFont(textFont());
    setUndoRedoEnabled(true);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The inset sits around the viewport: contents margins would be reset by the style sheet.
    setViewportMargins(0, kVerticalInset, 0, kVerticalInset);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setBackgroundVisible(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; color: rgb(235, 235, 240); }"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(QStringLiteral("Dialogue"));
    // refit runs for outside replacements too. Only the callback is skipped then.
    connect(this, &QPlainTextEdit::textChanged, this, [this]() {
        refit();
        if (!m_replacing && onTextEdited)
            onTextEdited(toPlainText());
    });
}

const QFont& CursorAwareTextView::textFont()
{
    // The font is built once, on first use, and shared by every cell.
    static const QFont font = []() {
        QFont f;
        f.setPixelSize(12);
        return f;
    }();
    return font;
}

int CursorAwareTextView::firstBaselineOffset()
{
    // Example: an ascent of 11.2 gives 12 + 3 = 15.
    return int(std::ceil(QFontMetricsF(textFont()).ascent())) + kVerticalInset;
}

void CursorAwareTextView::setTextFromOutside(const QString& text)
{
    // Equal text returns early, so the cursor and the undo history survive.
    if (toPlainText() == text)
        return;
    m_replacing = true;
    setPlainText(text); // also empties the document's undo history
    document()->clearUndoRedoStacks();
    m_replacing = false;
}

int CursorAwareTextView::heightForWidth(int width) const
{
    // A separate document is used so that measuring at some other width does not re-lay out the
    // visible one.
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(textFont());
    doc.setPlainText(toPlainText());
    doc.setTextWidth(std::max(1, width));
    const double used = doc.size().height();
    const int lineHeight = int(std::ceil(QFontMetricsF(textFont()).lineSpacing()));
    // Empty text measures 0, giving max(6, 20) = 20. Any other text counts as at least one line.
    // Example: used height 30 gives 36.
    const double measured = toPlainText().isEmpty() ? 0.0 : std::max<double>(used, lineHeight);
    return std::max(int(std::ceil(measured)) + 2 * kVerticalInset, kMinimumHeight);
}

QSize CursorAwareTextView::sizeHint() const
{
    // Before the first layout the width is 0, so 200 is assumed.
    const int w = width() > 0 ? width() : 200;
    return {w, std::min(heightForWidth(w), 200)};
}

QSize CursorAwareTextView::minimumSizeHint() const
{
    return {40, kMinimumHeight};
}

void CursorAwareTextView::refit()
{
    const int h = std::min(heightForWidth(width() > 0 ? width() : 200), 200);
    // Fixing both limits forces the layout to give exactly h. Nothing is touched when h is already
    // in place.
    if (h != height() || minimumHeight() != h) {
        setMinimumHeight(h);
        setMaximumHeight(h);
        updateGeometry();
    }
}

void CursorAwareTextView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    refit();
}

void CursorAwareTextView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QString s = toPlainText();
        // The cursor uses the selection's start, so selected text stays in the after half. The min
        // clamps the position to the text length.
        const int position = std::min<int>(textCursor().selectionStart(), s.size());
        if (onReturnAtCursor)
            onReturnAtCursor(s.left(position), s.mid(position));
        event->accept();
        return;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        focusNextPrevChild(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool CursorAwareTextView::focusNextPrevChild(bool next)
{
    // Calls QWidget's version directly, skipping QPlainTextEdit's own override.
    return QWidget::focusNextPrevChild(next);
}
