#include "CorvelIcon.h"

#include "CorvelColor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace corvel {
namespace CorvelIcon {

const QHash<QString, QString>& substitutions()
{
    static const QHash<QString, QString> table = [] {
        // Each kit name owns its symbol list: a nested initializer list would die with the
        // full expression that built it, long before the loop below reads it.
        const std::vector<std::pair<const char*, std::vector<const char*>>> groups {
            { "circle-check", { "checkmark.circle.fill", "checkmark.circle" } },
            { "check", { "checkmark" } },
            { "triangle-alert", { "exclamationmark.triangle.fill", "exclamationmark.triangle" } },
            { "plus", { "plus" } },
            { "circle-plus", { "plus.circle", "plus.circle.fill" } },
            { "circle-x", { "xmark.circle.fill", "xmark.circle" } },
            { "x", { "xmark" } },
            { "trash", { "trash", "trash.fill" } },
            { "chevron-right", { "chevron.right" } },
            { "chevron-left", { "chevron.left" } },
            { "chevron-down", { "chevron.down" } },
            { "chevron-up", { "chevron.up" } },
            { "search", { "magnifyingglass" } },
            { "folder", { "folder", "folder.fill" } },
            { "upload", { "square.and.arrow.up" } },
            { "download", { "square.and.arrow.down" } },
            { "refresh-ccw", { "arrow.clockwise", "arrow.counterclockwise" } },
            { "info", { "info.circle", "info.circle.fill" } },
            { "video", { "film" } },
            { "badge-check", { "checkmark.seal.fill" } },
            { "image", { "photo" } },
            { "lock", { "lock.fill", "lock.shield", "lock.shield.fill" } },
            { "pencil", { "pencil" } },
            { "music", { "music.note" } },
            { "file-text", { "doc.text", "doc.richtext", "doc.text.fill" } },
            { "copy", { "doc.on.doc" } },
            { "user", { "person.fill" } },
            { "audio-waveform", { "waveform" } },
            { "sliders-horizontal", { "slider.horizontal.3" } },
            { "circle-user", { "person.crop.circle.fill" } },
            { "settings", { "gear", "gearshape", "gearshape.fill" } },
            { "gauge", { "gauge" } },
            { "play", { "play.fill" } },
            { "link", { "link" } },
            { "circle-ellipsis", { "ellipsis.circle" } },
            { "users", { "person.2.fill" } },
            { "mail", { "envelope", "envelope.fill", "envelope.badge", "envelope.badge.fill",
                        "envelope.badge.shield.half.filled" } },
            { "camera", { "camera", "camera.fill" } },
            { "clock", { "clock" } },
            { "key", { "key.fill" } },
            { "calendar", { "calendar" } },
            { "list", { "list.bullet.rectangle" } },
            { "message-square", { "message" } },
            { "arrow-right", { "arrow.right" } },
            { "arrow-up", { "arrow.up" } },
            { "arrow-down", { "arrow.down" } },
            { "arrow-left", { "arrow.left" } },
            { "circle", { "circle", "circle.fill" } },
            { "lightbulb", { "lightbulb.fill" } },
            { "panel-left", { "sidebar.leading" } },
            { "file-search", { "doc.text.magnifyingglass" } },
            { "folder-plus", { "folder.badge.plus" } },
            { "circle-question-mark", { "questionmark.circle" } },
            { "square", { "stop.fill" } },
            { "file", { "doc.fill" } },
            { "paperclip", { "paperclip" } },
            { "star", { "star.fill" } },
            { "inbox", { "tray" } },
            { "scissors", { "scissors" } },
            { "globe", { "globe" } },
            { "eye", { "eye" } },
            { "cpu", { "cpu" } },
            { "message-circle", { "bubble.left.fill" } },
            { "sliders-vertical", { "slider.vertical.3" } },
            { "code", { "chevron.left.forwardslash.chevron.right" } },
            { "mic", { "mic", "mic.fill" } },
            { "palette", { "paintpalette", "paintpalette.fill" } },
            { "terminal", { "terminal", "terminal.fill" } },
            { "smartphone", { "iphone" } },
            { "external-link", { "arrow.up.right.square", "arrow.up.forward.app" } },
            { "minimize-2", { "arrow.down.right.and.arrow.up.left" } },
            { "maximize-2", { "arrow.up.left.and.arrow.down.right" } },
            { "list-checks", { "checklist" } },
            { "ellipsis", { "ellipsis" } },
            { "list-filter", { "line.3.horizontal.decrease" } },
            { "arrow-up-down", { "arrow.up.arrow.down" } },
            { "sparkles", { "sparkles" } },
            { "square-plus", { "plus.square", "plus.square.fill" } },
            { "layers", { "square.3.layers.3d" } },
        };
        // The table maps each platform symbol to its kit name; a symbol listed under two kit names
        // would end up with the later one, since insert replaces.
        QHash<QString, QString> result;
        for (const auto& [kitName, symbols] : groups)
            for (const char* symbol : symbols)
                result.insert(QString::fromLatin1(symbol), QString::fromLatin1(kitName));
        return result;
    }();
    return table;
}

const QSet<QString>& lucideOnlyIcons()
{
    // None of these names is a kit name in the substitution table.
    static const QSet<QString> names { QStringLiteral("audio-lines"), QStringLiteral("ellipsis-vertical"),
                                       QStringLiteral("component") };
    return names;
}

std::optional<QString> substitute(const QString& symbolName)
{
    const auto found = substitutions().constFind(symbolName);
    if (found == substitutions().constEnd())
        return std::nullopt;
    return *found;
}

namespace {

struct IconState {
    // Whether the bundle search has run; it is set even when the search finds nothing, so a
    // missing bundle is searched for only once.
    bool searched = false;
    std::optional<QString> bundle;
    QHash<QString, std::shared_ptr<QSvgRenderer>> images; // kit name → loaded drawing (only grows)
    QHash<QString, std::shared_ptr<QSvgRenderer>> symbols;
    QSet<QString> requested; // platform symbol names asked for (only grows)
    // Counts successful file loads only; cache hits and failures are not counted.
    int loads = 0;
};

IconState& state()
{
    static IconState s;
    return s;
}

std::shared_ptr<QSvgRenderer> loadFile(const QString& path)
{
    auto renderer = std::make_shared<QSvgRenderer>();
    // A failed load and an invalid drawing both give null.
    if (!renderer->load(path) || !renderer->isValid())
        return nullptr;
    ++state().loads;
    return renderer;
}

// Loads a kit icon once; failures are not remembered, so the next request tries again.
std::shared_ptr<QSvgRenderer> loadedCorvelIcon(const QString& kitName)
{
    IconState& s = state();
    // On a cache hit the shared drawing is returned without touching the disk.
    if (const auto found = s.images.constFind(kitName); found != s.images.constEnd())
        return *found;
    const std::optional<QString> path = bundledURL(kitName);
    if (!path)
        return nullptr;
    auto renderer = loadFile(*path);
    if (renderer)
        s.images.insert(kitName, renderer);
    return renderer;
}

std::shared_ptr<QSvgRenderer> loadedSymbolStandIn(const QString& symbolName)
{
    IconState& s = state();
    if (const auto found = s.symbols.constFind(symbolName); found != s.symbols.constEnd())
        return *found;
    const std::optional<QString> bundle = resourceBundle();
    if (!bundle)
        return nullptr;
    const QString path = *bundle + QStringLiteral("/Symbols/") + symbolName + QStringLiteral(".svg");
    if (!QFileInfo::exists(path))
        return nullptr;
    auto renderer = loadFile(path);
    if (renderer)
        s.symbols.insert(symbolName, renderer);
    return renderer;
}

QImage tinted(const std::function<void(QPainter&, const QRectF&)>& draw, double pointSize, const QColor& tint,
              double devicePixelRatio)
{
    // The image is square and at least one pixel: 12 points at ratio 2 give 24 pixels, and 0.1
    // points at ratio 1 give 1.
    const int edge = std::max(1, int(std::ceil(pointSize * devicePixelRatio)));
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, QRectF(0, 0, edge, edge));
        // SourceIn keeps the drawing's alpha and replaces its colours with the tint, so every icon
        // comes out in one colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    // The ratio lets painters draw the image at its point size rather than its pixel size.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace

QStringList bundleCandidates()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList all {
        appDir + QStringLiteral("/../share/kestrune-pro"), // the application's resource folder
        appDir,                                            // the application's own location
        appDir + QStringLiteral("/.."),                    // the folder that contains it
        QStringLiteral(":"),                               // the resources compiled into the kit
        appDir,                                            // the folder of the executable
    };
    QStringList existing;
    // Folders are kept in order, once each, and only if they exist as directories; resourceBundle
    // takes the first that holds the bundle.
    for (const QString& folder : all)
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !existing.contains(folder))
            existing.append(folder);
    return existing;
}

std::optional<QString> resourceBundle()
{
    IconState& s = state();
    // The search runs once, and its result, found or not, is reused until a test reset.
    if (!s.searched) {
        s.searched = true;
        for (const QString& folder : bundleCandidates()) {
            const QString path = folder + QLatin1Char('/') + bundleName;
            if (QFileInfo(path).isDir()) {
                s.bundle = path;
                break;
            }
        }
    }
    return s.bundle;
}

std::optional<QString> bundledURL(const QString& kitName)
{
    const std::optional<QString> bundle = resourceBundle();
    // Empty names and names with a slash are refused, so only a file directly in the Icons folder
    // is looked up.
    if (!bundle || kitName.isEmpty() || kitName.contains(QLatin1Char('/')))
        return std::nullopt;
    const QString path = *bundle + QStringLiteral("/Icons/") + kitName + QStringLiteral(".svg");
    // A missing file, or a folder with that name, gives no path.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

int fileLoadCount()
{
    return state().loads;
}

void overrideResourceBundleForTesting(std::optional<QString> folder)
{
    IconState& s = state();
    // Marking the search as done keeps the automatic search from replacing the given folder.
    // Clearing both caches drops drawings from the earlier bundle, while the load count and the
    // requested names carry on.
    s.searched = true;
    s.bundle = std::move(folder);
    s.images.clear();
    s.symbols.clear();
}

void resetResourceBundleForTesting()
{
    IconState& s = state();
    // The next lookup searches the candidate folders again.
    s.searched = false;
    s.bundle.reset();
    s.images.clear();
    s.symbols.clear();
}

QSet<QString> requestedSymbolNames()
{
    return state().requested;
}

QImage render(SourceKind kind, const QString& name, double pointSize, const QColor& tint, double devicePixelRatio)
{
    // The name is recorded before any size check, so even a zero-size request is listed.
    if (kind == SourceKind::sfSymbol && !name.isEmpty())
        state().requested.insert(name);
    // A zero or negative size gives a null image.
    if (pointSize <= 0)
        return QImage();
    const std::optional<QString> kitName = kind == SourceKind::lucide ? std::optional<QString>(name) : substitute(name);
    std::shared_ptr<QSvgRenderer> drawing = kitName ? loadedCorvelIcon(*kitName) : nullptr;
    // A kit name without a kit icon has no fallback.
    if (!drawing && kind == SourceKind::lucide)
        return QImage();
    if (!drawing)
        drawing = loadedSymbolStandIn(name);
    if (drawing) {
        return tinted([&](QPainter& painter, const QRectF& rect) { drawing->render(&painter, rect); }, pointSize,
                      tint, devicePixelRatio);
    }
    const QIcon themed = QIcon::fromTheme(name);
    if (themed.isNull())
        return QImage();
    // The theme pixmap is requested at the size rounded up to whole points and is drawn scaled
    // into the square.
    const QPixmap pixmap = themed.pixmap(QSize(int(std::ceil(pointSize)), int(std::ceil(pointSize))), devicePixelRatio);
    return tinted([&](QPainter& painter, const QRectF& rect) { painter.drawPixmap(rect, pixmap, pixmap.rect()); },
                  pointSize, tint, devicePixelRatio);
}

} // namespace CorvelIcon

CorvelIconImage::CorvelIconImage(const QString& symbolName, std::optional<double> pointSize, QWidget* parent)
    : CorvelIconImage(CorvelIcon::SourceKind::sfSymbol, symbolName, pointSize, parent)
{
}

CorvelIconImage* CorvelIconImage::lucide(const QString& kitName, std::optional<double> pointSize, QWidget* parent)
{
    return new CorvelIconImage(CorvelIcon::SourceKind::lucide, kitName, pointSize, parent);
}

CorvelIconImage::CorvelIconImage(CorvelIcon::SourceKind kind, const QString& name, std::optional<double> pointSize,
                                 QWidget* parent)
    : QWidget(parent), m_kind(kind), m_name(name), m_pointSize(pointSize), m_tint(Color::primary())
{
    // Mouse events pass through the icon to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    updateFixedSize();
}

std::optional<QString> CorvelIconImage::kitName() const
{
    // For a kit icon the name is itself the kit name; for a symbol it is the substitution, if any.
    return m_kind == CorvelIcon::SourceKind::lucide ? std::optional<QString>(m_name) : CorvelIcon::substitute(m_name);
}

bool CorvelIconImage::hasImage() const
{
    // Renders a 16-point image when no size is set, so a call can record a symbol name and load a
    // file.
    return !CorvelIcon::render(m_kind, m_name, m_pointSize.value_or(16), m_tint).isNull();
}

void CorvelIconImage::setName(const QString& symbolName)
{
    if (m_name == symbolName)
        return;
    m_name = symbolName;
    // A new name can change whether a kit icon has an image, so the size is recomputed.
    updateFixedSize();
    update();
}

void CorvelIconImage::setTint(const QColor& tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    update();
}

void CorvelIconImage::setRotation(double degrees)
{
    if (m_rotation == degrees)
        return;
    m_rotation = degrees;
    update();
}

void CorvelIconImage::updateFixedSize()
{
    // A kit icon whose file is missing takes no space at all.
    if (m_kind == CorvelIcon::SourceKind::lucide && !hasImage()) {
        setFixedSize(0, 0);
        return;
    }
    if (m_pointSize) {
        const int edge = int(std::ceil(*m_pointSize));
        setFixedSize(edge, edge);
    } else {
        // Without a point size the widget takes any size the layout gives, and paintEvent draws at
        // the shorter side.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    updateGeometry();
}

QSize CorvelIconImage::sizeHint() const
{
    if (m_kind == CorvelIcon::SourceKind::lucide && !hasImage())
        return QSize(0, 0);
    if (m_pointSize) {
        const int edge = int(std::ceil(*m_pointSize));
        return QSize(edge, edge);
    }
    // 16 is the preferred size when no point size is set.
    return QSize(16, 16);
}

void CorvelIconImage::paintEvent(QPaintEvent*)
{
    // With no point size, a 30×20 widget draws a 20-point icon.
    const double edge = m_pointSize ? *m_pointSize : std::min(width(), height());
    const QImage image = CorvelIcon::render(m_kind, m_name, edge, m_tint, devicePixelRatioF());
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.rotate(m_rotation);
    // The image is drawn centred on the origin, so the rotation turns it about the widget's
    // centre.
    painter.drawImage(QRectF(-edge / 2, -edge / 2, edge, edge), image);
}

} // namespace corvel
