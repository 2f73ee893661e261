#pragma once
// One row of the classic script list around a line row: the merge check box, the
// move-to-position button, the line itself, and the insert-line button (numbered lines) or the
// promote button (hand-added lines). The row can be dragged (its line id as text) and takes
// drops for its scene; a hand-added row has no scene and refuses them.
#include "model/keywords/DialogueKeyword.h"

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <optional>

class InsertLineButton;
class KeywordRow;
class MoveToPositionButton;
class QToolButton;
class ScriptKeywordsPanel;

class ScriptLineListRow : public QWidget {
    Q_OBJECT
public:
    struct Config {
        DialogueKeyword keyword;          // the store's current copy
        QString displayNumber;            // "?" when the line has none
        std::optional<QString> dropScene; // the group's scene key for a numbered row
        qsizetype index = 0;              // position in the whole list
        qsizetype categoryIndex = 0;      // position among the numbered or hand-added lines
        qsizetype categoryCount = 0;
        bool isSelectedForMerge = false;
        bool isEditing = false;
        QColor speakerColor;
    };

    ScriptLineListRow(ScriptKeywordsPanel& panel, const QUuid& id, QWidget* parent = nullptr);

    void configure(const Config& config);
    const Config& config() const { return m_config; }
    QUuid id() const { return m_id; }
    bool isManual() const { return m_config.keyword.isManuallyAdded; }

    // A drop of these texts on the row: handed to the host for a numbered row (accepted);
    // refused on a hand-added row.
    bool handleDrop(const QStringList& texts);

    QToolButton* mergeCheckBox() const { return m_check; }
    MoveToPositionButton* moveButton() const { return m_move; }
    KeywordRow* line() const { return m_line; }
    InsertLineButton* insertButton() const { return m_insert; }
    QToolButton* promoteButton() const { return m_promote; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setManual(bool manual);

    QPointer<ScriptKeywordsPanel> m_panel;
    QUuid m_id;
    Config m_config;
    bool m_configured = false;
    std::optional<QPoint> m_pressAt;

    QToolButton* m_check = nullptr;
    MoveToPositionButton* m_move = nullptr;
    KeywordRow* m_line = nullptr;
    InsertLineButton* m_insert = nullptr;
    QToolButton* m_promote = nullptr;
};
