/*
 * Runs three script-row checks and combines their results. The first checks that two
 * speaker-colour sources agree and give distinct colours. The second checks that rendered rows
 * show each speaker's name in its palette colour. The third covers the delete-button placement.
 * The shared parts build a fixed six-line scene and a column of row views over a store, capture
 * through one static offscreen kit, write pictures and log each measurement to standard output.
 * Later checks still run after an earlier one fails.
 */
#include "selfchecks/offscreen/ScriptRowVisualHarness.h"

#include "selfchecks/offscreen/ScriptRowVisualParts.h"

#include "core/Log.h"
#include "model/AppState.h"
#include "scripteditor/ScriptDocumentStore.h"
#include "scripteditor/ScriptEditingSession.h"
#include "scripteditor/SpeakerPalette.h"
#include "selfchecks/PrivateHome.h"
#include "selfchecks/offscreen/ScopedAppAppearance.h"
#include "views/scripteditor/EditorFocus.h"
#include "views/scripteditor/TwoFieldRowView.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

namespace ScriptRowVisualHarness {

namespace Parts {

void say(const QString& line) { printStdout(line); }

const QStringList& castOrder()
{
    // Six lines from four names, with ANNA and BERND speaking twice, so the same speaker appears
    // on two rows.
    static const QStringList cast = {QStringLiteral("ANNA"), QStringLiteral("BERND"), QStringLiteral("CLARA"),
                                     QStringLiteral("ANNA"), QStringLiteral("DORA"),  QStringLiteral("BERND")};
    return cast;
}

QList<DialogueKeyword> makeKeywords()
{
    // Lines are numbered from 1 in cast order, all selected and in scene 12, and each line's
    // dialogue carries its number.
    QList<DialogueKeyword> lines;
    int number = 0;
    for (const QString& name : castOrder()) {
        ++number;
        DialogueKeyword line;
        line.number = number;
        line.suffix = QString();
        line.character = name;
        line.dialogue = QStringLiteral("Kurze Zeile %1.").arg(number);
        line.sceneNumber = QStringLiteral("12");
        line.isSelected = true;
        line.isManuallyAdded = false;
        lines.append(line);
    }
    return lines;
}

RowList::RowList(ScriptDocumentStore& store, int width, QWidget* parent)
    : QWidget(parent)
    , m_focus(new EditorFocus(this))
{
    // The fixed width sets the row width that the column scans measure against.
    setFixedWidth(width);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const DialogueKeyword& line : store.keywords())
        column->addWidget(new TwoFieldRowView(store, line.id, *m_focus, this));
    column->addStretch(1);
}

RowList::~RowList()
{
    // The rows refer to the focus state: they go first.
    qDeleteAll(findChildren<TwoFieldRowView*>(Qt::FindDirectChildrenOnly));
}

RowList* rowList(ScriptDocumentStore& store, int width) { return new RowList(store, width); }

void writePicture(const Bitmap& bitmap, const QString& path)
{
    kit().write(bitmap, path);
    say(tag() + QStringLiteral(" wrote ") + path);
}

// The backdrop is read at pixel (2, 2), so anything drawn at the top-left corner would be taken as
// the backdrop.
RowPixelScans::Sample backdropOf(const Bitmap& bitmap) { return bitmap.rgb(2, 2); }

OffscreenKit& kit()
{
    // Built on first use and shared by every check and capture in the harness.
    static OffscreenKit rowKit(OffscreenKit::Voice {tag(), tag() + QLatin1Char(' '), tag(),
                                                    OffscreenKit::SnapshotWording::detailed, false, false});
    return rowKit;
}

}

namespace {

using namespace Parts;
using RowPixelScans::Sample;
using RowPixelScans::Span;

constexpr int rowListWidth = 620;
constexpr int rowWindowHeight = 320;
constexpr double renderSettle = 0.6;
// One coloured name band per line of makeKeywords.
constexpr int expectedBands = 6;
// A sampled name colour matches its swatch when no channel differs by more than 40.
constexpr int matchTolerance = 40;
constexpr int swatchSide = 20;

QString colourText(const std::optional<QColor>& colour)
{
    return colour ? colour->name(QColor::HexArgb) : QStringLiteral("nil");
}

// A strip of the palette's colours, one 20-point square per entry.
class SwatchStrip : public QWidget {
public:
    explicit SwatchStrip(QWidget* parent = nullptr) : QWidget(parent)
    {
        // One 20-point square per palette entry: 8 entries would give 160 × 20.
        setFixedSize(int(SpeakerPalette::colors().size()) * swatchSide, swatchSide);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QList<QColor>& colours = SpeakerPalette::colors();
        for (int i = 0; i < colours.size(); ++i)
            painter.fillRect(QRect(i * swatchSide, 0, swatchSide, swatchSide), colours[i]);
    }
};

QList<Sample> referenceSwatches()
{
    // The palette is drawn and captured, so the rows are compared with colours that went through
    // the same rendering. Each swatch is sampled at its centre; entry 2, for example, at (50, 10).
    // An empty list means the capture failed.
    const int count = int(SpeakerPalette::colors().size());
    auto* strip = new SwatchStrip;
    OffscreenWindow window(strip, QSize(count * swatchSide, swatchSide));
    OffscreenKit::settle(renderSettle);
    QList<Sample> samples;
    if (const std::optional<Bitmap> bitmap = kit().bitmap(window.hostingView())) {
        for (int i = 0; i < count; ++i)
            samples.append(bitmap->rgb(i * swatchSide + swatchSide / 2.0, swatchSide / 2.0));
    }
    window.close();
    return samples;
}

bool colourSourceAgreement()
{
    AppState state;
    state.setKeywords(makeKeywords());
    ScriptEditingSession session;
    session.begin(state);
    const QList<DialogueKeyword>& storeLines = session.store().keywords();

    QStringList names = castOrder();
    // Duplicates are removed and the names sorted, leaving ANNA, BERND, CLARA and DORA.
    names.removeDuplicates();
    std::sort(names.begin(), names.end());

    bool ok = true;
    QSet<QString> distinct;
    for (const QString& name : names) {
        const QColor classic = state.colorForSpeaker(name);
        const std::optional<QColor> block = SpeakerPalette::color(name, storeLines);
        // A name agrees only when the block editor returns a colour and it equals the state's
        // colour.
        const bool agree = block && *block == classic;
        say(tag() + QLatin1Char(' ') + name + QStringLiteral(": ClassicList=") + colourText(classic)
            + QStringLiteral(" BlockEditor=") + colourText(block) + QStringLiteral(" -> ")
            + (agree ? QStringLiteral("AGREE") : QStringLiteral("DISAGREE")));
        ok = agree && ok;
        // Missing colours enter the set as the text "nil", so several of them count as one
        // distinct colour.
        distinct.insert(colourText(block));
    }
    say(tag() + QStringLiteral(" distinct colours for ") + QString::number(names.size()) + QStringLiteral(" speakers: ")
        + QString::number(distinct.size()));
    ok = distinct.size() == names.size() && ok;

    const std::optional<QColor> empty = SpeakerPalette::color(QString(), storeLines);
    say(tag() + QStringLiteral(" empty character name -> ") + colourText(empty));
    // An empty character name must give no colour.
    return !empty && ok;
}

bool renderColouredRows(const QString& outputDir)
{
    ScriptDocumentStore store;
    store.setKeywords(makeKeywords());
    store.setSelectedScenes(store.scenes());
    store.setActiveScene(QStringLiteral("12"));

    RowList* list = rowList(store, rowListWidth);
    OffscreenWindow window(list, QSize(rowListWidth, rowWindowHeight));
    OffscreenKit::settle(renderSettle);
    const std::optional<Bitmap> bitmap = kit().bitmap(window.hostingView());
    if (!bitmap) {
        say(tag() + QStringLiteral(" FAIL: no bitmap for the row render"));
        window.close();
        return false;
    }
    writePicture(*bitmap, outputDir + QStringLiteral("/30_rows_speaker_colours.png"));

    const QList<Sample> swatches = referenceSwatches();
    for (int slot = 0; slot <= 4 && slot < swatches.size(); ++slot)
        say(tag() + QStringLiteral(" palette slot ") + QString::number(slot) + QStringLiteral(" renders as rgb")
            + QStringLiteral("(%1, %2, %3)").arg(swatches[slot].red).arg(swatches[slot].green).arg(swatches[slot].blue));

    const Sample backdrop = backdropOf(*bitmap);
    const QList<Span> runs = RowPixelScans::contentColumnRuns(*bitmap, backdrop);
    say(tag() + QStringLiteral(" column runs (pt): ") + RowPixelScans::describe(runs));
    if (runs.isEmpty()) {
        say(tag() + QStringLiteral(" FAIL: no content columns found"));
        window.close();
        return false;
    }
    // The character column is the run with the highest peak chroma; on a tie the earlier run is
    // kept.
    Span column = runs.first();
    int columnChroma = RowPixelScans::peakChroma(*bitmap, column);
    for (const Span& run : runs.mid(1)) {
        const int peak = RowPixelScans::peakChroma(*bitmap, run);
        if (peak > columnChroma) {
            column = run;
            columnChroma = peak;
        }
    }
    say(tag() + QString::asprintf(" character column = %.1f…%.1fpt", column.lower, column.upper));

    const QList<Span> bands = RowPixelScans::chromaticRowBands(*bitmap, column);
    // Exactly six bands are needed, since band i is paired with the i-th cast name, counting bands
    // from the top.
    if (bands.size() != expectedBands) {
        say(tag() + QStringLiteral(" FAIL: found ") + QString::number(bands.size())
            + QStringLiteral(" coloured name bands, expected ") + QString::number(expectedBands));
        window.close();
        return false;
    }
    if (swatches.isEmpty()) {
        // Without the palette drawn there is nothing to compare the names with.
        say(tag() + QStringLiteral(" FAIL: no bitmap for the palette swatches"));
        window.close();
        return false;
    }

    bool ok = true;
    for (int i = 0; i < expectedBands; ++i) {
        const QString& name = castOrder()[i];
        // A name without a palette index becomes -1. The wrap below maps it to the last swatch:
        // with 8 swatches, ((-1 % 8) + 8) % 8 = 7. Slots beyond the count wrap around as well.
        const int slot = SpeakerPalette::paletteIndex(name, store.keywords()).value_or(-1);
        const Sample sampled = RowPixelScans::dominantChroma(*bitmap, column, bands[i]);
        const int count = int(swatches.size());
        const Sample expected = swatches[((slot % count) + count) % count];
        const int delta = RowPixelScans::deviation(sampled, expected);
        const bool match = delta <= matchTolerance;
        ok = match && ok;
        say(tag()
            + QString::asprintf(" row %d %s slot=%d y=[%.1f…%.1f] sampled=rgb(%d,%d,%d) expected=rgb(%d,%d,%d) delta=%d -> %s",
                                i, qPrintable(name), slot, bands[i].lower, bands[i].upper, sampled.red, sampled.green,
                                sampled.blue, expected.red, expected.green, expected.blue, delta,
                                match ? "MATCH" : "MISMATCH"));
    }
    window.close();
    return ok;
}

}

bool run(const QString& outputDir)
{
    say(tag() + QStringLiteral(" start -> ") + outputDir);
    OffscreenKit::prepareOutputFolder(outputDir);
    // Set-up comes before any capture: the output folder, the activation policy, a private home
    // and the application's look. The look is restored when run returns.
    OffscreenKit::setActivationPolicyProhibited();
    PrivateHome home;
    const ScopedAppAppearance appearance;
    kit().probeBitmapOrientation();

    // Each check runs even after an earlier one failed, and `&& ok` keeps any earlier failure.
    bool ok = colourSourceAgreement();
    ok = renderColouredRows(outputDir) && ok;
    ok = measureDeleteButtonPlacement(outputDir) && ok;
    say(tag() + QStringLiteral(" overall: ") + (ok ? QStringLiteral("PASS") : QStringLiteral("FAIL")));
    return ok;
}

}
