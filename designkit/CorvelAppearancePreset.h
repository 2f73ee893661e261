#pragma once
// The appearance presets offered for the main window's glass.
#include <QList>
#include <QString>
#include <optional>

namespace corvel {

struct CorvelAppearancePreset {
    QString id;
    QString name;
    double baseDarkness = 0.7;
    double sidebarDarknessDelta = 0.05;
    QString baseColorHex;
    std::optional<QString> sidebarColorHex;
    std::optional<QString> selectionColorHex;

    bool operator==(const CorvelAppearancePreset&) const = default;

    // The sidebar card's opacity as the main window draws it: the base darkness less the delta
    // (not below 0) without a sidebar colour, the base darkness with one.
    double sidebarCardOpacity() const;

    static const CorvelAppearancePreset& deepBlack();
    static const CorvelAppearancePreset& soft();
    static const CorvelAppearancePreset& studioColors();
    static const QList<CorvelAppearancePreset>& builtIn();
    // The built-in preset with this id, if any.
    static std::optional<CorvelAppearancePreset> withId(const QString& id);
};

} // namespace corvel
