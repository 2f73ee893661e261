// Measurements of the known-characters panel for a growing number of names, and of the colours
// it and its surroundings are drawn in. The lines are for a person to read; only a panel that
// cannot be drawn at all fails.
#include "selfchecks/offscreen/BlockEditorLayoutHarness.h"

#include "CorvelColor.h"
#include "CorvelFloatingPanel.h"
#include "core/Log.h"
#include "views/scripteditor/CharacterSuggestionPanel.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Fifteen fixed names, built once; counts above fifteen are filled with generated names.
const QStringList& baseNames()
{
    static const QStringList names = {
        QStringLiteral("ANNA"), QStringLiteral("BERND"), QStringLiteral("CLARA"), QStringLiteral("DR. WEISS"),
        QStringLiteral("ELENA"), QStringLiteral("FRANK"), QStringLiteral("GÜNTHER"), QStringLiteral("HANNA"),
        QStringLiteral("INSPEKTOR KOCH"), QStringLiteral("JULE"), QStringLiteral("KOMMISSAR"), QStringLiteral("LISA"),
        QStringLiteral("MAX"), QStringLiteral("NINA"), QStringLiteral("OTTO"),
    };
    return names;
}

// A plain widget of fixed size, filled with the colour through its Window palette role and
// auto-fill; the caller takes the returned widget.
QWidget* colourFill(const QColor& colour, QSize size)
{
    auto* fill = new QWidget;
    fill->setAutoFillBackground(true);
    QPalette palette = fill->palette();
    palette.setColor(QPalette::Window, colour);
    fill->setPalette(palette);
    fill->setFixedSize(size);
    return fill;
}

// Five script lines in a glass section card, padded 16, on a ground of the given colour.
QWidget* groundView(const QColor& ground)
{
    auto* lines = new QWidget;
    auto* column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (int i = 1; i <= 5; ++i) {
        auto* text = new QLabel(QStringLiteral("ANNA — Kurze Zeile %1.").arg(i), lines);
        QFont font = text->font();
        font.setPixelSize(12);
        text->setFont(font);
        QPalette palette = text->palette();
        // Text in white at 85 % alpha, so the ground colour shows through the lines.
        palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.85f));
        text->setPalette(palette);
        column->addWidget(text, 0, Qt::AlignLeft);
    }
    const corvel::CorvelPanelColors colours{corvel::Color::corvelCardFill(), QColor::fromRgbF(1, 1, 1, 0.06f),
                                            corvel::Color::corvelTextSecondary(), corvel::Color::corvelTextSecondary()};
    auto* section = new corvel::CorvelGlassSection(QStringLiteral("Script Lines"), QStringLiteral("list.bullet.rectangle"),
                                                   lines, colours);
    // 480 × 220, the same size as the offscreen window that hosts it later.
    auto* view = colourFill(ground, QSize(480, 220));
    auto* padding = new QVBoxLayout(view);
    padding->setContentsMargins(16, 16, 16, 16);
    padding->addWidget(section);
    return view;
}

}

QStringList BlockEditorLayoutHarness::characterNames(int count)
{
    // Takes the first min(count, 15) base names, clamped at 0 for negative counts, then appends
    // "NEBENROLLE 16" up to count: count 20 gives 15 base names plus 16–20, count 3 gives ANNA,
    // BERND, CLARA.
    QStringList names = baseNames().mid(0, std::max(0, std::min<int>(count, baseNames().size())));
    for (int n = 16; n <= count; ++n)
        names.append(QStringLiteral("NEBENROLLE %1").arg(n));
    return names;
}

BlockEditorLayoutHarness::PanelProfile BlockEditorLayoutHarness::measurePanelProfile(const Bitmap& bitmap,
                                                                                     const ColorSample& ground)
{
    PanelProfile result;
    const double height = bitmap.heightPt();
    // Scans from the bottom row upward for the first row that deviates from the ground by more
    // than 6; if none does, lastContentRow keeps its default.
    for (double y = height - 1; y >= 0; y -= 1) {
        if (bitmap.maxDeviation(y, ground) > 6) {
            result.lastContentRow = y;
            break;
        }
    }
    // Rows below the last content row less the 8-point padding, never below 0: height 200 and last
    // row 150 give 200 − 1 − 150 − 8 = 41.
    result.deadSpace = std::max(0.0, height - 1 - result.lastContentRow - 8);
    // The chip area ends 8 points (the panel's padding) above the bottom edge.
    const double edge = height - 8;
    QStringList entries;
    // Samples every 5 points upward from just above the chip-area edge while staying above edge −
    // 31: offsets 0, 5, …, 25, six "offset:deviation" entries.
    for (double y = edge - 1; y > std::max(edge - 31, 0.0); y -= 5)
        entries.append(QString::asprintf("%.0f:%d", edge - 1 - y, bitmap.maxDeviation(y, ground)));
    result.profile = entries.join(QLatin1Char(' '));
    return result;
}

bool BlockEditorLayoutHarness::characterPanelMeasurements(const QString& outputDir)
{
    kit().probeBitmapOrientation();
    measureSurfaceTokens();
    measureProductionGround(outputDir);
    bool ok = true;
    // measurePanel is called before the && so every count is measured even after a failure; the
    // counts straddle 15/16, where generated names begin.
    for (const int count : {3, 8, 12, 14, 15, 16, 20, 30, 50})
        ok = measurePanel(characterNames(count), outputDir) && ok;
    return ok;
}

void BlockEditorLayoutHarness::measureSurfaceTokens()
{
    const std::pair<QString, QColor> swatches[] = {
        {QStringLiteral("corvelSurface        (panel ground BEFORE)"), corvel::Color::corvelSurface()},
        {QStringLiteral("corvelSurfaceFloating (panel ground AFTER)"), corvel::Color::corvelSurfaceFloating()},
    };
    for (const auto& [label, colour] : swatches) {
        // A 40 × 40 swatch read at its centre (20, 20).
        OffscreenWindow window(colourFill(colour, QSize(40, 40)), QSize(40, 40));
        OffscreenKit::settle(0.25);
        if (const std::optional<Bitmap> bitmap = kit().bitmap(window.hostingView()))
            printStdout(QStringLiteral("[Panel] swatch ") + label + QStringLiteral(" = rgb") + bitmap->rgb(20, 20).tripleText());
    }
}

void BlockEditorLayoutHarness::measureProductionGround(const QString& outputDir)
{
    const std::pair<QString, QColor> grounds[] = {
        {QStringLiteral("deepBlackBase"), QColor(Qt::black)},
        {QStringLiteral("windowBackgroundBase"), QApplication::palette().color(QPalette::Window)},
    };
    for (const auto& [name, colour] : grounds) {
        OffscreenWindow window(groundView(colour), QSize(480, 220));
        OffscreenKit::settle(0.6);
        const std::optional<Bitmap> bitmap = kit().bitmap(window.hostingView());
        if (!bitmap)
            continue;
        kit().write(*bitmap, outputDir + QStringLiteral("/20_ground_") + name + QStringLiteral(".png"));
        printStdout(QStringLiteral("[Panel] ground ") + name + QStringLiteral(": card fill under the popover = rgb")
                    + bitmap->rgb(400, 190).tripleText());
    }
}

bool BlockEditorLayoutHarness::measurePanel(const QStringList& names, const QString& outputDir)
{
    // With more than 16 names the current one is names[16], for 20 names "NEBENROLLE 17";
    // otherwise ANNA.
    const QString current = names.size() > 16 ? names.at(16) : QStringLiteral("ANNA");
    auto* panel = new CharacterSuggestionPanel(nullptr);
    panel->setNames(names, current);
    panel->setHighlightedIndex(std::nullopt);
    // A no-op pick handler, since nothing is clicked in this measurement.
    panel->onPick = [](const QString&) {};
    panel->show();
    const std::unique_ptr<OffscreenWindow> window = OffscreenWindow::fitting(panel);
    OffscreenKit::settle(0.5);

    const std::optional<Bitmap> bitmap = kit().bitmap(window->hostingView());
    if (!bitmap) {
        printStdout(QStringLiteral("[Panel] n=%1 FAIL: no bitmap").arg(names.size()));
        return false;
    }
    // File names carry the name count in two digits, such as 21_panel_08.png.
    kit().write(*bitmap, outputDir + QString::asprintf("/21_panel_%02d.png", int(names.size())));
    // The panel's ground beside its header: at (2, 2) the rounded corner shows the window behind.
    const ColorSample ground = bitmap->rgb(2, 12);
    // The profile is measured against the ground sampled beside the header, so deviations are
    // relative to the panel's own fill.
    const PanelProfile profile = measurePanelProfile(*bitmap, ground);
    printStdout(QString::asprintf("[Panel] n=%2d  size=%.0fx%.0fpt  ground=rgb(%d,%d,%d)  lastContentRow=%.0f  "
                                  "deadSpaceBelowLastRow=%.0fpt  chipAreaBottomProfile(ptAboveEdge:dev) %s",
                                  int(names.size()), bitmap->widthPt(), bitmap->heightPt(), ground.red, ground.green,
                                  ground.blue, profile.lastContentRow, profile.deadSpace, qUtf8Printable(profile.profile)));
    return true;
}
