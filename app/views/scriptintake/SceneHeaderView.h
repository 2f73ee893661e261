#pragma once
// The header of one scene in the classic script list: "Scene 12 (4 lines)", the scene's
// starting number (a popover sets it), "Merge ↑" for every scene but the first, and "Add Line"
// (a popover adds a hand-added line at the end of the scene). The two popovers write the
// application state themselves; the merge is the list's.
#include <QPointer>
#include <QWidget>
#include <functional>

class AppState;
#include "views/scriptintake/LinePopover.h"
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class SceneHeaderView : public QWidget {
    Q_OBJECT
public:
    SceneHeaderView(AppState& appState, const QString& scene, QWidget* parent = nullptr);

    // The list's values for the scene; a merge action is shown only for a scene that is not
    // the first. Also refreshes the shown start.
    void setHeader(qsizetype count, bool isFirstScene, std::function<void()> onMergeWithPrevious);

    QString scene() const { return m_scene; }
    qint64 currentStartNumber() const;
    QStringList existingCharacters() const;

    void openRenumber();
    void applyRenumber();
    void openAddLine();
    void addLine();
    bool canAdd() const;

    QLabel* titleLabel() const { return m_title; }
    QLabel* countLabel() const { return m_count; }
    QToolButton* startButton() const { return m_start; }
    QToolButton* mergeButton() const { return m_merge; }
    QToolButton* addLineButton() const { return m_addLine; }
    LinePopover* renumberPopover() const { return m_renumber; }
    QLineEdit* renumberField() const { return m_renumberField; }
    QLabel* renumberErrorLabel() const { return m_renumberError; }
    QPushButton* applyButton() const { return m_apply; }
    LinePopover* addLinePopover() const { return m_addPopover; }
    QComboBox* characterPicker() const { return m_picker; }
    QLineEdit* dialogueField() const { return m_dialogueField; }
    QPushButton* addButton() const { return m_add; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void buildRenumber();
    void buildAddLine();
    void refreshStart();
    void refreshApply();
    void refreshAdd();
    void setRenumberError(const std::optional<QString>& message);

    QPointer<AppState> m_appState;
    QString m_scene;
    std::function<void()> m_onMergeWithPrevious;
    QString m_renumberText;
    QString m_selectedCharacter;
    QString m_newDialogue;

    QLabel* m_title = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_start = nullptr;
    QToolButton* m_merge = nullptr;
    QToolButton* m_addLine = nullptr;
    QPointer<LinePopover> m_renumber;
    QLineEdit* m_renumberField = nullptr;
    QLabel* m_renumberError = nullptr;
    QPushButton* m_apply = nullptr;
    QPointer<LinePopover> m_addPopover;
    QComboBox* m_picker = nullptr;
    QLineEdit* m_dialogueField = nullptr;
    QPushButton* m_add = nullptr;
    qint64 m_shownStart = -1;
};
