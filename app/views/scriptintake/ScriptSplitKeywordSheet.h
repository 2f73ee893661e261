#pragma once
// The sheet that splits one script line: the line and its sentences, a choice between splitting
// after numbered sentences and at character positions, and a field for the comma list. "Split"
// hands the split points (grapheme offsets into the dialogue) to onSplit; the sheet changes no
// state itself. A dialogue of one sentence opens in position mode.
#include "model/keywords/DialogueKeyword.h"
#include "scriptintake/ScriptSplitPoints.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class ScriptSplitKeywordSheet : public QWidget {
    Q_OBJECT
public:
    using SplitMode = ScriptSplitPoints::SplitMode;

    ScriptSplitKeywordSheet(const DialogueKeyword& keyword, std::function<void(const QList<qsizetype>&)> onSplit,
                            std::function<void()> onCancel, QWidget* parent = nullptr);

    SplitMode splitMode() const { return m_splitMode; }
    void setSplitMode(SplitMode mode);
    QString splitText() const { return m_splitText; }
    qsizetype sentenceCount() const;
    bool canSplit() const;
    QList<qsizetype> calculateSplitPoints() const;
    // The "Split" button's action.
    void split();
    void cancel();

    QLabel* titleLabel() const { return m_title; }
    QPushButton* sentenceSegment() const { return m_sentenceSegment; }
    QPushButton* positionSegment() const { return m_positionSegment; }
    QLineEdit* splitField() const { return m_field; }
    QPushButton* splitButton() const { return m_split; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* notice() const { return m_notice; }
    QWidget* sentenceList() const { return m_sentenceList; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildModePanel();
    void refreshSplit();

    DialogueKeyword m_keyword;
    std::function<void(const QList<qsizetype>&)> m_onSplit;
    std::function<void()> m_onCancel;
    QString m_splitText;
    SplitMode m_splitMode = SplitMode::bySentence;

    QLabel* m_title = nullptr;
    QPushButton* m_sentenceSegment = nullptr;
    QPushButton* m_positionSegment = nullptr;
    QWidget* m_modePanel = nullptr;
    QVBoxLayout* m_modeColumn = nullptr;
    QWidget* m_sentenceList = nullptr;
    QLabel* m_notice = nullptr;
    QLineEdit* m_field = nullptr;
    QPushButton* m_split = nullptr;
    QPushButton* m_cancel = nullptr;
};
