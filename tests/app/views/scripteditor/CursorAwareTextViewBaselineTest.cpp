// The dialogue cell's first baseline is where the row aligns it: ceil(ascent) + the 3-point inset.
// The inset must survive the cell's style sheet (which resets contents margins when it polishes).
#include "views/scripteditor/CursorAwareTextView.h"

#include <QFontMetricsF>
#include <QTextCursor>
#include <gtest/gtest.h>

TEST(CursorAwareTextViewBaselineTest, TheFirstLineStandsOnTheFixedBaselineOffset)
{
    CursorAwareTextView cell;
    cell.setPlainText(QStringLiteral("Dialogzeile"));
    cell.resize(240, cell.heightForWidth(240));
    cell.show();
    cell.ensurePolished();

    QTextCursor start(cell.document());
    start.movePosition(QTextCursor::Start);
    const double baseline = cell.viewport()->geometry().top() + cell.cursorRect(start).top()
        + QFontMetricsF(CursorAwareTextView::textFont()).ascent();
    EXPECT_EQ(cell.viewport()->geometry().top(), 3);
    EXPECT_NEAR(baseline, CursorAwareTextView::firstBaselineOffset(), 1.0);
}
