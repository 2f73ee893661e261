#pragma once
// The small sheet in which the editor chooses the clip groups an export limited to "Selected Clip
// Groups Only" writes: one row with a check box per group, the groups marked done, and the bulk
// choices All, None, Invert and Marked Done. Every click changes the export sheet's selection at
// once; "Done" only closes the picker.
#include "model/ClipGroup.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

class ClipGroupExportPicker : public QDialog {
    Q_OBJECT
public:
    using Selection = std::function<QSet<QString>()>;
    using SetSelection = std::function<void(const QSet<QString>&)>;

    // selection / setSelection read and write the export sheet's chosen group ids.
    ClipGroupExportPicker(QList<ClipGroup> groups, QSet<QString> doneGroupIDs, Selection selection,
                          SetSelection setSelection, QWidget* parent = nullptr);

    QLabel* countLabel() const { return m_count; }
    QPushButton* allButton() const { return m_all; }
    QPushButton* noneButton() const { return m_none; }
    QPushButton* invertButton() const { return m_invert; }
    QPushButton* markedDoneButton() const { return m_markedDone; }
    QPushButton* doneButton() const { return m_done; }
    // The row of a group (for clicks), in list order.
    QWidget* row(int index) const { return m_rows.value(index); }
    int rowCount() const { return int(m_rows.size()); }

private:
    void choose(const QSet<QString>& ids);
    void refresh();

    QList<ClipGroup> m_groups;
    QSet<QString> m_doneGroupIDs;
    Selection m_selection;
    SetSelection m_setSelection;
    QLabel* m_count = nullptr;
    QPushButton* m_all = nullptr;
    QPushButton* m_none = nullptr;
    QPushButton* m_invert = nullptr;
    QPushButton* m_markedDone = nullptr;
    QPushButton* m_done = nullptr;
    QList<QWidget*> m_rows;
};
