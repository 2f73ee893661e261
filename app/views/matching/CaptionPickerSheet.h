#pragma once
// The sheet in which the editor picks one caption to assign by hand to a line: the line's text
// as a reminder, a search field that narrows the captions by their text, one row per caption
// (timecode at 24 frames per second when timecodes are shown, clip name, text) and "Cancel".
// Clicking a row only reports the caption; the owner closes the sheet.
#include "model/Caption.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;

class CaptionPickerSheet : public QDialog {
    Q_OBJECT
public:
    CaptionPickerSheet(QList<Caption> captions, const QString& keywordText, std::function<void(const Caption&)> onSelect,
                       QWidget* parent = nullptr);

    QString searchText() const;
    void setSearchText(const QString& text);
    QList<Caption> filteredCaptions() const { return m_filtered; }
    // The text of a row as shown: "<timecode> • <clip>" (parts as shown) and the caption text.
    static QString firstLine(const Caption& caption, bool showTimecodes);

    QLineEdit* searchField() const { return m_search; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* cancelButton() const { return m_cancel; }
    QListWidget* list() const { return m_list; }
    bool showsEmptyState() const;
    // Clicks the row of the shown caption at that position.
    void clickRow(int row);

private:
    void refilter();
    void rowClicked(QListWidgetItem* item);

    QList<Caption> m_captions;
    QList<Caption> m_filtered;
    std::function<void(const Caption&)> m_onSelect;
    bool m_showTimecodes = true;
    QLineEdit* m_search = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_cancel = nullptr;
    QListWidget* m_list = nullptr;
    QStackedWidget* m_body = nullptr;
};
