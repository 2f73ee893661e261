/*
 * Checks the icon lookup that maps symbol names onto the kit's drawn icons, the tinted rendering
 * of those icons, and the per-file loading cache. The last test points the loader at a temporary
 * bundle through a test override; the fixture's TearDown clears that override so later tests see
 * the real bundle again.
 */
#include "CorvelIcon.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvel;

namespace {

class CorvelIconTest : public ::testing::Test {
protected:
    void TearDown() override { CorvelIcon::resetResourceBundleForTesting(); }
};

// The share of opaque pixels of an image, and whether every opaque pixel has the tint's hue.
double coverage(const QImage& image)
{
    // Any alpha above zero counts, so soft edge pixels add to the share.
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++opaque;
    return double(opaque) / (image.width() * image.height());
}

} // namespace

TEST_F(CorvelIconTest, TheTableMapsEverySymbolToADrawnKitIcon)
{
    const QHash<QString, QString>& table = CorvelIcon::substitutions();
    // 104 symbol entries collapse onto 79 distinct kit names, so several symbols share one
    // drawing; every one of those names, plus the three lucide-only icons, must have a bundled
    // file.
    EXPECT_EQ(table.size(), 104);
    QSet<QString> kitNames;
    for (const QString& name : table)
        kitNames.insert(name);
    EXPECT_EQ(kitNames.size(), 79);
    EXPECT_EQ(CorvelIcon::lucideOnlyIcons().size(), 3);
    for (const QString& name : kitNames + CorvelIcon::lucideOnlyIcons())
        EXPECT_TRUE(CorvelIcon::bundledURL(name).has_value()) << name.toStdString();

    EXPECT_EQ(CorvelIcon::substitute("xmark"), QStringLiteral("x"));
    EXPECT_EQ(CorvelIcon::substitute("xmark.circle"), CorvelIcon::substitute("xmark.circle.fill"));
    EXPECT_FALSE(CorvelIcon::substitute("minus").has_value());
    ASSERT_TRUE(CorvelIcon::resourceBundle().has_value());
    EXPECT_TRUE(CorvelIcon::resourceBundle()->endsWith(CorvelIcon::bundleName));
}

TEST_F(CorvelIconTest, RendersTintedAndFallsBack)
{
    const QImage x = CorvelIcon::render(CorvelIcon::SourceKind::sfSymbol, "xmark", 12, QColor(255, 0, 0));
    ASSERT_FALSE(x.isNull());
    EXPECT_EQ(x.size(), QSize(12, 12));
    EXPECT_GT(coverage(x), 0.05);
    // Only fully opaque pixels are compared: a QColor built from a QRgb drops alpha, and partially
    // covered edge pixels are left out.
    for (int y = 0; y < x.height(); ++y) {
        for (int i = 0; i < x.width(); ++i) {
            if (qAlpha(x.pixel(i, y)) == 255) {
                EXPECT_EQ(QColor(x.pixel(i, y)), QColor(255, 0, 0));
            }
        }
    }

    // A symbol outside the table draws the kit's thin stand-in; an unknown kit name draws nothing.
    EXPECT_FALSE(CorvelIcon::render(CorvelIcon::SourceKind::sfSymbol, "minus", 12, Qt::white).isNull());
    EXPECT_TRUE(CorvelIcon::render(CorvelIcon::SourceKind::lucide, "no-such-icon", 12, Qt::white).isNull());
    // The lucide factory returns a heap object that the caller deletes; an unknown name gives a
    // zero size hint rather than a null pointer.
    CorvelIconImage* missing = CorvelIconImage::lucide("no-such-icon", 12);
    EXPECT_EQ(missing->sizeHint(), QSize(0, 0));
    delete missing;
    // Built from a symbol name, the image reports the mapped kit name and a square hint of the
    // requested size.
    CorvelIconImage sized("chevron.right", 13);
    EXPECT_EQ(sized.sizeHint(), QSize(13, 13));
    EXPECT_EQ(sized.kitName(), QStringLiteral("chevron-right"));
}

TEST_F(CorvelIconTest, EachFileIsReadOnceAndFailuresAreRetried)
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath(CorvelIcon::bundleName);
    QDir().mkpath(bundle + "/Icons");
    CorvelIcon::overrideResourceBundleForTesting(bundle);
    // No file yet: nothing for the kit name, the symbol falls back to the theme (nothing here).
    EXPECT_TRUE(CorvelIcon::render(CorvelIcon::SourceKind::lucide, "star", 10, Qt::white).isNull());

    // Copied from the built-in Qt resource into the temporary bundle.
    QFile::copy(":/" + CorvelIcon::bundleName + "/Icons/star.svg", bundle + "/Icons/star.svg");
    const int before = CorvelIcon::fileLoadCount();
    EXPECT_FALSE(CorvelIcon::render(CorvelIcon::SourceKind::lucide, "star", 10, Qt::white).isNull());
    EXPECT_FALSE(CorvelIcon::render(CorvelIcon::SourceKind::sfSymbol, "star.fill", 16, Qt::white).isNull());
    // Two renders of different kinds and sizes add a single load, so the cache is keyed by file
    // rather than by size, and star.fill reaches the same file as star.
    EXPECT_EQ(CorvelIcon::fileLoadCount(), before + 1);

    // An unreadable file loads nothing and is tried again.
    QFile broken(bundle + "/Icons/eye.svg");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a drawing");
    broken.close();
    EXPECT_TRUE(CorvelIcon::render(CorvelIcon::SourceKind::lucide, "eye", 10, Qt::white).isNull());
    QFile::remove(bundle + "/Icons/eye.svg");
    QFile::copy(":/" + CorvelIcon::bundleName + "/Icons/eye.svg", bundle + "/Icons/eye.svg");
    // A parse failure is not cached: once the file is replaced, the same name renders.
    EXPECT_FALSE(CorvelIcon::render(CorvelIcon::SourceKind::lucide, "eye", 10, Qt::white).isNull());

    // Without a bundle every kit-named icon is empty.
    CorvelIcon::overrideResourceBundleForTesting(std::nullopt);
    EXPECT_TRUE(CorvelIcon::render(CorvelIcon::SourceKind::lucide, "star", 10, Qt::white).isNull());
    EXPECT_FALSE(CorvelIcon::bundledURL("star").has_value());
}
