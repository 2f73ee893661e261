#pragma once
// The "Parsing" tab: how screenplay lines become keyword texts and how rejected clips of an
// imported event are treated. It only stores values; their readers take them at their next run.
#include <QWidget>

class QCheckBox;
class QComboBox;
class UserDefaults;

class ParsingSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit ParsingSettingsTab(UserDefaults& defaults, QWidget* parent = nullptr);
    QCheckBox* alternativeCommasToggle() const { return m_altCommas; }
    QComboBox* characterCasePicker() const { return m_characterCase; }
    QCheckBox* trimDialogueToggle() const { return m_trimDialogue; }
    QCheckBox* autoLabelRejectsToggle() const { return m_autoLabelRejects; }

private:
    void showStoredCase();

    UserDefaults& m_defaults;
    QCheckBox* m_altCommas;
    QComboBox* m_characterCase;
    QCheckBox* m_trimDialogue;
    QCheckBox* m_autoLabelRejects;
};
