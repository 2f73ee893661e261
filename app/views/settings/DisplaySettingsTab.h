#pragma once
// The "Display" tab: an appearance preset, which copies one built-in preset's colours into the
// main window's keys, and the window transparency, which fine-tunes one of them.
#include "CorvelAppearancePreset.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;
class UserDefaults;

class DisplaySettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit DisplaySettingsTab(UserDefaults& defaults, QWidget* parent = nullptr);

    // Writes the preset's base colour, sidebar colour ("" when it has none), sidebar darkness
    // delta and base darkness, in that order.
    void apply(const corvel::CorvelAppearancePreset& preset);

    // "70%": the value times 100, truncated.
    static QString percentText(double value);

    QComboBox* presetPicker() const { return m_preset; }
    QSlider* transparencySlider() const { return m_slider; }
    QLabel* percentLabel() const { return m_percent; }

private:
    void presetIDChanged();
    void showStoredValues();

    UserDefaults& m_defaults;
    QString m_shownPresetID;
    QComboBox* m_preset;
    QSlider* m_slider;
    QLabel* m_percent;
};
