#pragma once
// The dialogue cell of a script line row: multi-line plain text that grows with its content.
// Return does not break the line: it reports the text before and after the cursor (a selection
// goes to the after half, unremoved). Tab and Shift+Tab move the focus along the window's order.
// Typing is recorded in the cell's own undo history, never in the window's; the history is
// emptied whenever the text is replaced from outside.
#include <QFont>
#include <QPlainTextEdit>
#include <functional>

class CursorAwareTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CursorAwareTextView(QWidget* parent = nullptr);

    // The system font at 12 points, shared by every cell.
    static const QFont& textFont();
    // Distance from the top of the cell to its first baseline: ceil(ascent) + the 3-point inset.
    static int firstBaselineOffset();

    // Called with the halves of the text around the cursor when Return is pressed.
    std::function<void(const QString& before, const QString& after)> onReturnAtCursor;
    // Called with the whole text after every edit made here.
    std::function<void(const QString& text)> onTextEdited;

    // Replaces the text from outside (nothing happens when it is equal); empties the undo history.
    void setTextFromOutside(const QString& text);
    QString text() const { return toPlainText(); }
    // The height the text needs at a width: max(ceil(used height) + 6, 20).
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refit();
    bool m_replacing = false;
};
