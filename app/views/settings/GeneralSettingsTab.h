#pragma once
// The "General" tab (developer mode only): two workflow switches.
#include <QWidget>

class QCheckBox;
class UserDefaults;

class GeneralSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit GeneralSettingsTab(UserDefaults& defaults, QWidget* parent = nullptr);
    QCheckBox* autoAdvanceToggle() const { return m_autoAdvance; }
    QCheckBox* showTimecodesToggle() const { return m_showTimecodes; }

private:
    QCheckBox* m_autoAdvance;
    QCheckBox* m_showTimecodes;
};
