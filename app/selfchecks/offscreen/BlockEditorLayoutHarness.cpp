/*
 * Runs an offscreen layout self-check of the block editor. run() enters a private home and a
 * scoped appearance, then calls ten scenario functions in a fixed order; each builds widgets on
 * the backdrop, shows them in an OffscreenWindow, settles and snapshots through the shared kit().
 * The fixtures makeKeywords, longLine and onBackdrop supply the script lines and the framing.
 * textViews walks the visible widget tree for text fields, which typeIntoDialogue and
 * dumpDialogueGeometry then use. BaselineProbe places a painted badge beside a CursorAwareTextView
 * by one of three alignment rules, and measuredFirstBaseline reads the field's real first baseline
 * from its own text layout so the log can compare it with the static guide.
 */
#include "selfchecks/offscreen/BlockEditorLayoutHarness.h"

#include "CorvelColor.h"
#include "selfchecks/offscreen/ScopedAppAppearance.h"
#include "core/Log.h"
#include "core/UserDefaults.h"
#include "scripteditor/ScriptDocumentStore.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/PrivateHome.h"
#include "views/scriptintake/EditorModeToggle.h"
#include "views/scripteditor/CursorAwareTextView.h"
#include "views/scripteditor/EditorFocus.h"
#include "views/scripteditor/SceneTabBar.h"
#include "views/scripteditor/TwoFieldRowView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Settings read again on the way out, after the private home has handed the user's back.
struct ReloadSettingsOnExit {
    // Declared first in run(), so it is destroyed last, after the private home has restored the
    // user's settings, and the shared defaults are re-read from them.
    ~ReloadSettingsOnExit() { UserDefaults::shared().reload(); }
};

// A widget that stacks rows of the block editor on the store, each followed by a faint divider.
QWidget* rowStack(ScriptDocumentStore& store, EditorFocus& focus)
{
    // Created without a parent; whoever embeds the stack, here onBackdrop's layout, takes
    // ownership.
    auto* stack = new QWidget;
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // One row plus one divider per keyword, in the store's order; an empty store yields an empty
    // column.
    for (const DialogueKeyword& line : store.keywords()) {
        column->addWidget(new TwoFieldRowView(store, line.id, focus, stack));
        auto* divider = new QWidget(stack);
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette palette = divider->palette();
        // The divider's 1-pixel strip is filled with the divider colour at 35% opacity through the
        // Window role, which autoFillBackground paints.
        palette.setColor(QPalette::Window, corvel::withOpacity(corvel::Color::corvelDivider(), 0.35));
        divider->setPalette(palette);
        column->addWidget(divider);
    }
    return stack;
}

// The first baseline of a text view as its own layout reports it: the frame's top inset, the top
// of the first line and that line's ascent.
struct MeasuredBaseline {
    double inset = 0;
    double fragmentMinY = 0;
    double glyphY = 0;
    double total() const { return inset + fragmentMinY + glyphY; }
};

// Returns nothing for an empty field or a block with no laid-out line; otherwise the total is the
// viewport's top in the frame, plus the caret's top, plus the first line's ascent, e.g. 1 + 4 + 13
// = 18.
std::optional<MeasuredBaseline> measuredFirstBaseline(const QPlainTextEdit* view)
{
    const QTextBlock block = view->document()->firstBlock();
    // An empty field has a valid first block but no glyph to measure, so it counts as unmeasured.
    if (!block.isValid() || view->toPlainText().isEmpty())
        return std::nullopt;
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return std::nullopt;
    const QTextLine line = layout->lineAt(0);
    MeasuredBaseline measured;
    // The viewport's top edge inside the frame stands for the text's top inset.
    measured.inset = view->viewport()->geometry().top();
    // The caret before the first character stands on the top of the first line fragment.
    QTextCursor start(view->document());
    start.movePosition(QTextCursor::Start);
    measured.fragmentMinY = view->cursorRect(start).top();
    // The ascent is the distance from the top of the line to its baseline.
    measured.glyphY = line.ascent();
    return measured;
}

// One probe: a badge beside a one-line dialogue field, their first baselines put together by
// one of three rules (tops aligned, the field's own baseline, the field's fixed baseline guide).
class BaselineProbe : public QWidget {
public:
    // top aligns the tops of badge and field; baseline uses the measured baseline; guide uses
    // CursorAwareTextView::firstBaselineOffset().
    enum class Rule { top, baseline, guide };

    BaselineProbe(const QString& label, Rule rule, const QString& text, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_label(label)
        , m_rule(rule)
    {
        m_field = new CursorAwareTextView(this);
        // Given an empty callback, so a Return at the caret goes to a handler that does nothing.
        m_field->onReturnAtCursor = [](const QString&, const QString&) {};
        m_field->setPlainText(text);
        // This matches the 200 cap in place(), so the layout height and the widget's maximum
        // agree.
        m_field->setMaximumHeight(200);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // The preferred size is laid out at a width of 300; the height follows from place() and is
    // rounded up.
    QSize sizeHint() const override
    {
        const Placement p = place(300);
        return {300, int(std::ceil(p.height))};
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Only the field is a child widget. The badge is painted, so a resize just moves the field
        // to the rectangle place() gives.
        const Placement p = place(width());
        m_field->setGeometry(p.field.toAlignedRect());
    }

    void paintEvent(QPaintEvent*) override
    {
        // Painting recomputes the placement at the same width as resizeEvent, so the outlines
        // match the field's real geometry.
        const Placement p = place(width());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        capsule.addRoundedRect(p.badge, p.badge.height() / 2.0, p.badge.height() / 2.0);
        painter.fillPath(capsule, corvel::withOpacity(corvel::Color::corvelAccent(), 0.5));
        painter.setFont(NumberBadge::badgeFont());
        painter.setPen(Qt::white);
        painter.drawText(p.badge, Qt::AlignCenter, m_label);
        // A red outline marks the field rectangle and a green one the probe's bounds, so the
        // alignment can be judged in the picture.
        painter.setPen(QPen(QColor::fromRgbF(1, 0, 0, 0.6), 1));
        painter.drawRect(p.field.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(QPen(QColor::fromRgbF(0, 1, 0, 0.4), 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    struct Placement {
        QRectF badge;
        QRectF field;
        double height = 0;
    };

    // Padding 6, spacing 10: the badge at its ideal size (at least 34 by 24), the field beside it.
    Placement place(double width) const
    {
        // The badge is the label's advance plus 14, at least 34 wide, and the font height, at
        // least 24 tall. For a 30-point-wide label that gives 44 by 24.
        const QFontMetricsF metrics(NumberBadge::badgeFont());
        const QSizeF badgeSize(std::max(34.0, std::ceil(metrics.horizontalAdvance(m_label)) + 14.0),
                               std::max(24.0, std::ceil(metrics.height())));
        // The text is centred vertically in the badge. With a height of 24, a font height of 16
        // and an ascent of 12, the baseline is 4 + 12 = 16.
        const double badgeBaseline = (badgeSize.height() - metrics.height()) / 2.0 + metrics.ascent();
        // What is left after 6 padding on each side, the badge and the 10 spacing, never under 40.
        // At a width of 300 with a 44 badge that is 300 − 12 − 44 − 10 = 234.
        const double fieldWidth = std::max(40.0, width - 12.0 - badgeSize.width() - 10.0);
        // The field reports its height for that width, capped at 200.
        const double fieldHeight = std::min(200, m_field->heightForWidth(int(fieldWidth)));
        double fieldBaseline = 0;
        if (m_rule == Rule::guide) {
            fieldBaseline = CursorAwareTextView::firstBaselineOffset();
        } else if (m_rule == Rule::baseline) {
            const std::optional<MeasuredBaseline> measured = measuredFirstBaseline(m_field);
            // With nothing measured, the field's bottom edge serves as its baseline.
            fieldBaseline = measured ? measured->total() : fieldHeight;
        }
        double badgeTop = 0;
        double fieldTop = 0;
        // Under top both offsets stay 0. Otherwise the lower of the two baselines wins: a badge
        // baseline of 16 and a field baseline of 20 give a shared 20, so the badge moves down 4
        // and the field stays at 0.
        if (m_rule != Rule::top) {
            const double shared = std::max(badgeBaseline, fieldBaseline);
            badgeTop = shared - badgeBaseline;
            fieldTop = shared - fieldBaseline;
        }
        Placement p;
        p.badge = QRectF(QPointF(6, 6 + badgeTop), badgeSize);
        p.field = QRectF(6 + badgeSize.width() + 10, 6 + fieldTop, fieldWidth, fieldHeight);
        // The total height is the lower of the two bottoms plus 6 bottom padding.
        p.height = std::max(p.badge.bottom(), p.field.bottom()) + 6;
        return p;
    }

    QString m_label;
    Rule m_rule;
    CursorAwareTextView* m_field = nullptr;
};

// Every harness line goes to standard output.
void say(const QString& text)
{
    printStdout(text);
}

}

OffscreenKit& BlockEditorLayoutHarness::kit()
{
    // Built once, on first use, with the three log prefixes; every scenario shares this kit for
    // its snapshots and checks.
    static OffscreenKit kit({QStringLiteral("[Harness]"), QStringLiteral("[Toggle] "), QStringLiteral("[Panel]")});
    return kit;
}

bool BlockEditorLayoutHarness::run(const QString& outputDir)
{
    // Settings, sessions and scratch files of the states built here stay in a private home.
    const ReloadSettingsOnExit reloadSettings;
    // Declared after reloadSettings and destroyed before it; settings, sessions and scratch files
    // live here until run() returns.
    const PrivateHome home;
    // Re-read now, so the defaults come from the private home rather than the user's.
    UserDefaults::shared().reload();
    // The appearance is scoped to run() and is undone before the private home goes away.
    const ScopedAppAppearance appearance;

    say(QStringLiteral("[Harness] start -> ") + outputDir);
    OffscreenKit::prepareOutputFolder(outputDir);
    OffscreenKit::setActivationPolicyProhibited();
    say(QStringLiteral("[Harness] activation policy set"));

    struct Scenario {
        bool (*run)(const QString&);
        const char* done;
    };
    // The scenarios run in this order, and each prints its done line once it returns.
    const Scenario scenarios[] = {
        {&renderToggleAndTabs, "[Harness] toggle/tabs done"},
        {&renderRows, "[Harness] rows done"},
        {&renderBaselineProbe, "[Harness] baseline probe done"},
        {&sceneTabRefreshScenario, "[Harness] clean-panel scenario done"},
        {&sceneTabRefreshWithStagedEditScenario, "[Harness] staged-edit scenario done"},
        {&inPlaceChangeKeepsStagedEditsScenario, "[Harness] in-place scenario done"},
        {&reconciledReparseWithStagedEditScenario, "[Harness] reconciled-reparse scenario done"},
        {&sceneMergeTabBarScenario, "[Harness] scene-merge tab bar done"},
        {&characterPanelMeasurements, "[Harness] character panel measurements done"},
        {&editorModeToggleScenarios, "[Harness] editor-mode toggle scenarios done"},
    };
    bool passed = true;
    for (const Scenario& scenario : scenarios) {
        // The scenario is called before the &&, so every scenario runs even after an earlier one
        // has failed; the result is the AND of all ten.
        passed = scenario.run(outputDir) && passed;
        say(QString::fromUtf8(scenario.done));
    }
    return passed;
}

// ---- Fixtures ------------------------------------------------------------------------------------

QString BlockEditorLayoutHarness::longLine()
{
    // The line is long enough to wrap over several lines at the harness widths, which is what the
    // multi-line baseline case needs.
    return QStringLiteral("Das ist eine bewusst sehr lange Dialogzeile, die über mehrere Zeilen umbrechen muss, damit "
                          "die Baseline-Ausrichtung von Badge, Charakterfeld und Dialogfeld im mehrzeiligen Fall "
                          "überhaupt beurteilbar wird.");
}

QList<DialogueKeyword> BlockEditorLayoutHarness::makeKeywords(const QString& scene, int count, bool longFirst)
{
    QList<DialogueKeyword> lines;
    for (int i = 0; i < count; ++i) {
        DialogueKeyword line;
        // Numbers start at 1, so four lines are numbered 1 to 4, alternating ANNA, BERND, ANNA,
        // BERND.
        line.number = i + 1;
        line.character = i % 2 == 0 ? QStringLiteral("ANNA") : QStringLiteral("BERND");
        // Only index 1 gets the long line, so with a count below 2 longFirst has no effect.
        line.dialogue = longFirst && i == 1 ? longLine() : QStringLiteral("Kurze Zeile %1.").arg(i + 1);
        line.sceneNumber = scene;
        lines.append(line);
    }
    return lines;
}

QWidget* BlockEditorLayoutHarness::onBackdrop(QWidget* content)
{
    auto* backdrop = new QWidget;
    backdrop->setAutoFillBackground(true);
    QPalette palette = backdrop->palette();
    // The backdrop paints the application's window colour behind the content.
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    backdrop->setPalette(palette);
    auto* layout = new QVBoxLayout(backdrop);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    // Full width; the content's own height, at the top.
    layout->addWidget(content);
    // The stretch takes up the remaining height, so the content keeps its own height at the top.
    layout->addStretch(1);
    return backdrop;
}

QList<QPlainTextEdit*> BlockEditorLayoutHarness::textViews(QWidget* root)
{
    QList<QPlainTextEdit*> found;
    if (!root)
        return found;
    // The root is checked before its children, which gives pre-order.
    if (auto* view = qobject_cast<QPlainTextEdit*>(root))
        found.append(view);
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // A hidden subtree is not on screen: the editor keeps no view of its own there.
        if (widget && !widget->isWindow() && !widget->isHidden())
            found.append(textViews(widget));
    }
    return found;
}

namespace {
// Puts the caret at the end of the field and types the text through the field's key handling.
void typeAtEnd(QPlainTextEdit* view, const QString& text)
{
    QTextCursor caret = view->textCursor();
    caret.movePosition(QTextCursor::End);
    view->setTextCursor(caret);
    for (const QChar ch : text) {
        // Letters and digits are sent as their upper-case key code; anything else goes as
        // Key_unknown. The character itself always rides along as the event text.
        const int key = ch.isLetterOrNumber() ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(view, &release);
    }
}
}

bool BlockEditorLayoutHarness::typeIntoDialogue(QWidget* root, const QString& matching, const QString& text)
{
    const QList<QPlainTextEdit*> views = textViews(root);
    for (QPlainTextEdit* view : views) {
        // The first view in pre-order whose whole text matches exactly is the one typed into.
        if (view->toPlainText() == matching) {
            typeAtEnd(view, text);
            // Settling lets the edits the typing triggered take effect before the caller checks
            // them.
            OffscreenKit::settle(0.4);
            return true;
        }
    }
    // On failure, the text of every field found is logged, so the FAIL line shows what was there
    // instead.
    QStringList texts;
    for (const QPlainTextEdit* view : views)
        texts.append(view->toPlainText());
    say(QStringLiteral("[Toggle] FAIL: no dialogue field reading \"") + matching + QStringLiteral("\" (found: ")
        + HarnessText::list(texts) + QStringLiteral(")"));
    return false;
}

// ---- Renders -------------------------------------------------------------------------------------

bool BlockEditorLayoutHarness::renderToggleAndTabs(const QString& outputDir)
{
    ScriptDocumentStore store;
    // Five lines: three in scene 12 and two in scene 13, so the tab bar has two tabs.
    store.setKeywords(makeKeywords(QStringLiteral("12"), 3, false) + makeKeywords(QStringLiteral("13"), 2, false));
    // Every scene is selected, so both tabs show, and 12 is the active one.
    store.setSelectedScenes(store.scenes());
    store.setActiveScene(QStringLiteral("12"));

    auto* stack = new QWidget;
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* help = new QLabel(QStringLiteral("Click directly into a character name or dialogue to edit it."), stack);
    QFont font = help->font();
    font.setPixelSize(12);
    help->setFont(font);
    QPalette palette = help->palette();
    palette.setColor(QPalette::WindowText, corvel::Color::corvelTextSecondary());
    help->setPalette(palette);
    column->addWidget(help, 0, Qt::AlignLeft);
    // The toggle shows the stored mode: the Block Editor (the default of the private home).
    column->addWidget(new EditorModeToggle(stack), 0, Qt::AlignLeft);
    column->addWidget(new SceneTabBar(store, stack));

    // The content sits on the backdrop in a 560 by 190 window, settled before the picture so the
    // layout has finished.
    OffscreenWindow window(onBackdrop(stack), QSize(560, 190));
    OffscreenKit::settle(0.6);
    return kit().snapshot(window.hostingView(), outputDir + QStringLiteral("/01_toggle_and_tabs.png"));
}


bool BlockEditorLayoutHarness::renderRows(const QString& outputDir)
{
    ScriptDocumentStore store;
    // The second line is the long one, so the middle row wraps and its baseline alignment can be
    // checked over several lines.
    store.setKeywords(makeKeywords(QStringLiteral("12"), 3, true));
    store.setSelectedScenes(store.scenes());
    store.setActiveScene(QStringLiteral("12"));
    EditorFocus focus;

    OffscreenWindow window(onBackdrop(rowStack(store, focus)), QSize(620, 230));
    OffscreenKit::settle(0.6);
    // The geometry is logged before the picture, from the same settled layout.
    dumpDialogueGeometry(window.hostingView(), QStringLiteral("rows"));
    return kit().snapshot(window.hostingView(), outputDir + QStringLiteral("/02_rows_baseline.png"));
}

void BlockEditorLayoutHarness::dumpDialogueGeometry(QWidget* view, const QString& label)
{
    const QList<QPlainTextEdit*> views = textViews(view);
    for (int i = 0; i < views.size(); ++i) {
        // The field is its own scroll view; its viewport is the text view inside.
        QPlainTextEdit* scroll = views[i];
        // The viewport is the widget that draws the text inside the scrolling frame.
        QWidget* text = scroll->viewport();
        const QWidget* window = scroll->window();
        // contentInsets.top reports the viewport's top within the frame, the same inset
        // measuredFirstBaseline uses.
        say(QString::asprintf("[Harness] %s field %d: scroll h=%.1f y=%.1f  textView h=%.1f originY-in-scroll=%.1f  "
                              "contentInsets.top=%.1f  text=%s",
                              qUtf8Printable(label), i, double(scroll->height()),
                              double(scroll->mapTo(window, QPoint(0, 0)).y()), double(text->height()),
                              double(text->mapTo(scroll, QPoint(0, 0)).y()), double(text->geometry().top()),
                              qUtf8Printable(scroll->toPlainText().left(18))));
    }
}

bool BlockEditorLayoutHarness::renderBaselineProbe(const QString& outputDir)
{
    auto* stack = new QWidget;
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString text = QStringLiteral("Dialogzeile");
    // One probe per rule, top to bottom, so probe 0 is TOP, 1 is BASE and 2 is GUIDE in the log.
    column->addWidget(new BaselineProbe(QStringLiteral("TOP"), BaselineProbe::Rule::top, text, stack));
    column->addWidget(new BaselineProbe(QStringLiteral("BASE"), BaselineProbe::Rule::baseline, text, stack));
    column->addWidget(new BaselineProbe(QStringLiteral("GUIDE"), BaselineProbe::Rule::guide, text, stack));

    OffscreenWindow window(onBackdrop(stack), QSize(420, 190));
    OffscreenKit::settle(0.6);

    // The text font's ascent is logged next to the static guide offset so the two can be compared.
    const double ascender = QFontMetricsF(CursorAwareTextView::textFont()).ascent();
    say(QString::asprintf("[Harness] static firstBaselineOffset = %.2f (ascender %.2f)",
                          double(CursorAwareTextView::firstBaselineOffset()), ascender));
    const QList<QPlainTextEdit*> views = textViews(window.hostingView());
    for (int i = 0; i < views.size(); ++i) {
        // Fields with no text or no laid-out line are skipped, but i still counts every view, so
        // the indices stay tied to the probes.
        if (const std::optional<MeasuredBaseline> measured = measuredFirstBaseline(views[i])) {
            say(QString::asprintf("[Harness] probe %d measured first baseline = %.2f (fragment.minY %.2f, glyph.y %.2f)",
                                  i, measured->total(), measured->fragmentMinY, measured->glyphY));
        }
    }
    // The probe picture goes in as 07 in the output folder.
    return kit().snapshot(window.hostingView(), outputDir + QStringLiteral("/07_baseline_probe.png"));
}
