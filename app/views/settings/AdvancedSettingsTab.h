#pragma once
// The "Advanced" tab (shown once Alt has been held in the window): the developer-mode switch.
#include <QWidget>

class AppState;
class QCheckBox;
class QLabel;

class AdvancedSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedSettingsTab(AppState& state, QWidget* parent = nullptr);
    QCheckBox* developerModeToggle() const { return m_toggle; }
    QLabel* developerModeOnLabel() const { return m_onLabel; }

private:
    QCheckBox* m_toggle;
    QLabel* m_onLabel;
};
