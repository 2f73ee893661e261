#pragma once
// A script line in the keyword popup's and the change overlay's lists: number, character (65
// points), the first 35 characters of the dialogue, and a check mark on the marked row, whose
// fill is stronger (the speaker colour at 0.25 instead of 0.08). A click chooses the line; an
// optional context menu offers one entry.
#include "model/keywords/DialogueKeyword.h"

#include <QAbstractButton>
#include <QColor>
#include <functional>

class KeywordLineRow : public QAbstractButton {
    Q_OBJECT
public:
    KeywordLineRow(const DialogueKeyword& keyword, const QColor& speakerColor, bool isMarked, QWidget* parent = nullptr);

    const DialogueKeyword& keyword() const { return m_keyword; }
    bool isMarked() const { return m_marked; }
    // The row's fill: the speaker colour at 0.25 when marked, else at 0.08.
    QColor backgroundColor() const;
    // The dialogue as the row shows it: its first 35 characters.
    static QString shownDialogue(const QString& dialogue) { return dialogue.left(35); }

    // The context menu's one entry and its action (none: no context menu).
    void setContextEntry(const QString& title, std::function<void()> action);
    QString contextEntryTitle() const { return m_contextTitle; }
    void triggerContextEntry() const
    {
        if (m_contextAction)
            m_contextAction();
    }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    DialogueKeyword m_keyword;
    QColor m_speakerColor;
    bool m_marked;
    QString m_contextTitle;
    std::function<void()> m_contextAction;
};
