#pragma once
// The kit's line icons. A component asks for an icon by platform symbol name ("chevron.right")
// or by kit icon name ("audio-lines"); a fixed table turns symbol names into kit names. Kit
// icons are SVG drawings in the folder "Icons" of the kit's resource bundle
// "CorvelDesignKit_CorvelDesignKit.bundle", drawn as template images (only their shape counts,
// tinted with the colour asked for). A symbol without a kit icon falls back to the kit's own
// thin stand-in drawing in the bundle's folder "Symbols", then to the desktop icon theme.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

namespace corvel {

namespace CorvelIcon {

inline constexpr double disclosureChevronPointSize = 13;
inline const QString bundleName = QStringLiteral("CorvelDesignKit_CorvelDesignKit.bundle");

// Platform symbol name → kit icon name (104 entries).
const QHash<QString, QString>& substitutions();
// Kit icons with no platform symbol counterpart.
const QSet<QString>& lucideOnlyIcons();
std::optional<QString> substitute(const QString& symbolName);

// The folders searched for the bundle, in order (existing ones only).
QStringList bundleCandidates();
// The bundle folder, found once; absent when no candidate holds it.
std::optional<QString> resourceBundle();
// The file of a kit icon in the bundle's "Icons" folder, if there is one.
std::optional<QString> bundledURL(const QString& kitName);

// How many icon files have been read and parsed so far (each kit icon at most once).
int fileLoadCount();
// Tests: use this folder as the bundle (absent: no bundle at all), or search again (reset).
// Clears the image cache.
void overrideResourceBundleForTesting(std::optional<QString> folder);
void resetResourceBundleForTesting();

enum class SourceKind { sfSymbol, lucide };

// Every platform symbol name asked for so far in this process, whether it drew or not.
QSet<QString> requestedSymbolNames();

// The icon drawn into a square image of the given edge (device-independent points) at a
// device pixel ratio, tinted; a null image when nothing is drawn.
QImage render(SourceKind kind, const QString& name, double pointSize, const QColor& tint, double devicePixelRatio = 1.0);

} // namespace CorvelIcon

// The icon view. With a point size it is that square; without one it fills what it is given,
// keeping the aspect ratio. A kit-named icon without a file draws nothing and takes no space.
class CorvelIconImage : public QWidget {
    Q_OBJECT
public:
    CorvelIconImage(const QString& symbolName, std::optional<double> pointSize = std::nullopt, QWidget* parent = nullptr);
    static CorvelIconImage* lucide(const QString& kitName, std::optional<double> pointSize = std::nullopt,
                                   QWidget* parent = nullptr);

    CorvelIcon::SourceKind sourceKind() const { return m_kind; }
    QString name() const { return m_name; }
    std::optional<double> pointSize() const { return m_pointSize; }
    // The kit icon name drawn, if the source resolves to one.
    std::optional<QString> kitName() const;
    // True when something is drawn.
    bool hasImage() const;

    void setName(const QString& symbolName);
    void setTint(const QColor& tint);
    QColor tint() const { return m_tint; }
    // Rotation about the centre, degrees (disclosure chevrons).
    void setRotation(double degrees);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CorvelIconImage(CorvelIcon::SourceKind kind, const QString& name, std::optional<double> pointSize, QWidget* parent);
    void updateFixedSize();

    CorvelIcon::SourceKind m_kind;
    QString m_name;
    std::optional<double> m_pointSize;
    QColor m_tint;
    double m_rotation = 0;
};

} // namespace corvel
