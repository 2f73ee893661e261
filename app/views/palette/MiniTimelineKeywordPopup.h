#pragma once
// The floating panel that gives a script line to a clicked caption (caption mode) or places one
// at a time (time mode, when the pane sets showAddKeywordPopup and the time). Every selected
// line is listed in a resizable list, the caption's assigned number marked; a row's context menu
// and "Insert new keyword..." open the insert form, "New Keyword..." the add-keyword sheet. The
// pane owns all of its state; closing clears the caption and the time-mode flag.
#include "views/palette/TimelinePopupPanel.h"

#include "model/keywords/DialogueKeyword.h"

#include <QAbstractButton>
#include <QPointer>

#include "views/palette/KeywordInsertFormView.h"
#include <optional>

class KeywordLineRow;
class MiniTimelineEditor;
class QVBoxLayout;
class ResizableKeywordList;

class MiniTimelineKeywordPopup : public TimelinePopupPanel {
    Q_OBJECT
public:
    static constexpr int popupWidth = 420;
    static QString helpText()
    {
        return QStringLiteral("Number = renumbers (5 → old 5 becomes 6). Number+letter = suffix (4a → 5 stays 5)");
    }

    MiniTimelineKeywordPopup(MiniTimelineEditor& pane, QWidget* parent = nullptr);

    QString headerText() const;
    QList<KeywordLineRow*> rows() const;
    ResizableKeywordList* resizableList() const { return m_resizable; }
    KeywordInsertFormView* insertForm() const { return m_form; }
    QAbstractButton* insertButton() const { return m_insertButton; }
    QAbstractButton* newKeywordButton() const { return m_newKeywordButton; }
    QWidget* closeButton() const { return m_close; }

    // A click on a row.
    void choose(const DialogueKeyword& line);
    // The insert form after a line (the last listed line for "Insert new keyword...").
    void openInsertFormAfter(const std::optional<DialogueKeyword>& line);
    // OK in the insert form.
    void submitInsertForm();
    // "New Keyword...".
    void openNewKeywordSheet();
    // Clears the caption, then the time-mode flag.
    void close();
    // Re-reads the lines, the header and the form state.
    void rebuild();

private:
    void rebuildBottom();
    std::optional<double> formSeconds() const;

    MiniTimelineEditor& m_pane;
    QLabel* m_title = nullptr;
    QWidget* m_close = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    ResizableKeywordList* m_resizable = nullptr;
    QWidget* m_bottom = nullptr;
    QVBoxLayout* m_bottomLayout = nullptr;
    QPointer<QAbstractButton> m_insertButton;
    QPointer<QAbstractButton> m_newKeywordButton;
    QPointer<KeywordInsertFormView> m_form;
};
