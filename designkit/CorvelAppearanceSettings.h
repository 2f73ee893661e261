#pragma once
// The window appearance as the settings window stores it: the chosen preset and the colours and
// opacities copied from it. Reads the typed user defaults and says when any of them changes, so
// the window shell can repaint with the new glass.
#include "CorvelAppearancePreset.h"

#include <QColor>
#include <QObject>

class UserDefaults;

namespace corvel {

class CorvelAppearanceSettings : public QObject {
    Q_OBJECT
public:
    static inline const QString presetIDKey = QStringLiteral("corvelAppearancePresetID");
    static inline const QString baseColorHexKey = QStringLiteral("corvelBaseColorHex");
    static inline const QString sidebarColorHexKey = QStringLiteral("corvelSidebarColorHex");
    static inline const QString sidebarDarknessDeltaKey = QStringLiteral("corvelSidebarDarknessDelta");
    static inline const QString windowGlassDarknessKey = QStringLiteral("windowGlassDarkness");

    // Over the shared user defaults, or over a given store (tests).
    explicit CorvelAppearanceSettings(UserDefaults* defaults = nullptr, QObject* parent = nullptr);

    QString presetID() const;
    QString baseColorHex() const;
    QString sidebarColorHex() const; // "" when the preset has no sidebar colour
    double sidebarDarknessDelta() const;
    double windowGlassDarkness() const;

    // What the split shell paints: the base colour (black when the stored text is no colour), its
    // opacity, the sidebar card colour (the base colour without a sidebar colour) and its opacity.
    QColor baseColor() const;
    double baseOpacity() const;
    QColor sidebarCardColor() const;
    double sidebarCardOpacity() const;

    // Stores the preset's id and copies its colours and opacities (the selection colour is not stored).
    void choosePreset(const CorvelAppearancePreset& preset);

signals:
    void changed();

private:
    UserDefaults& m_defaults;
};

} // namespace corvel
