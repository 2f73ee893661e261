// The window as a person meets it: safe answers to destructive questions, quitting by keyboard,
// edge resizing, a drawing for every symbol, whole tab titles in a narrow window, dimmed
// disabled menu items, one typeface, the engine that runs, and accessible names.
#include "app/views/window/WindowTestSupport.h"

#include "CorvelColor.h"
#include "CorvelDarkAppearance.h"
#include "CorvelEdgeResizer.h"
#include "CorvelFloatingPanel.h"
#include "CorvelIcon.h"
#include "CorvelSplitShell.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "LogCapture.h"
#include "MainWindow.h"
#include "core/UserDefaults.h"
#include "model/TranscriptionModelVersion.h"
#include "model/WorkflowPhase.h"
#include "views/window/ContentView.h"
#include "views/window/DiagnosticsPanel.h"
#include "views/window/ElidedLabel.h"
#include "views/window/HeaderView.h"
#include "views/window/PhaseButton.h"
#include "views/window/StatusBarView.h"
#include "views/window/WorkArea.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFontInfo>
#include <QJsonValue>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace windowtest;

namespace {
// Builds the folder for saved screenshots next to the test executable; mkpath also creates any
// missing parent folders, and the path is returned whether or not creation worked.
QString rendersDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/window-renders");
    QDir().mkpath(dir);
    return dir;
}

// Linear search by exact visible text that returns the first match, or nullptr when no button
// carries that title.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == title)
            return button;
    return nullptr;
}

// Returns a placeholder instead of dereferencing a null interface, so a widget without
// accessibility support fails the name checks with readable text rather than crashing.
QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// A state that shows every optional control of the header and the status bar.
void fillState(AppState& state)
{
    // Two speaker lines give the header and status bar non-empty keyword, caption and match
    // counts; one exact and one close match show both match kinds.
    const DialogueKeyword first = line("ANNA", "Hello there.");
    const DialogueKeyword second = line("BEN", "Hi.");
    state.storeKeyword(first);
    state.storeKeyword(second);
    state.setCaptions({ caption("Hello there.", 0, 40), caption("Hi.", 40, 60) });
    state.setMatchResults({ result(first, MatchStatus::exactMatch), result(second, MatchStatus::closeMatch) });
    state.setHighestCompletedPhase(WorkflowPhase::keywords);
}

// The stored "show the sidebar" default, restored on the way out.
class SidebarShown {
public:
    // The previous value is read before it is overwritten, so the destructor can put it back
    // exactly.
    SidebarShown() : m_before(UserDefaults::shared().value(QStringLiteral("showSessionSidebar")))
    {
        UserDefaults::shared().set(QStringLiteral("showSessionSidebar"), true);
    }
    ~SidebarShown()
    {
        // An undefined or null value means nothing was stored before, so the key is removed rather
        // than set to null, leaving the defaults as this test found them.
        if (m_before.isUndefined() || m_before.isNull())
            UserDefaults::shared().remove(QStringLiteral("showSessionSidebar"));
        else
            UserDefaults::shared().set(QStringLiteral("showSessionSidebar"), m_before);
    }

private:
    // The stored value as it was before construction; it may be undefined when no value existed.
    QJsonValue m_before;
};

// The application's palette and font for the test's duration.
class DarkAppearance {
public:
    // Both are copied in the initialiser list, before the setters below replace them.
    DarkAppearance() : m_palette(QApplication::palette()), m_font(QApplication::font())
    {
        QApplication::setPalette(corvel::CorvelDarkAppearance::palette());
        QApplication::setFont(corvel::CorvelDarkAppearance::interfaceFont());
    }
    ~DarkAppearance()
    {
        // The font and palette are restored in the reverse order of setting, on every exit path of
        // the owning test.
        QApplication::setFont(m_font);
        QApplication::setPalette(m_palette);
    }

private:
    QPalette m_palette;
    QFont m_font;
};
}

// The fixture supplies state, sessions and matching, which each test uses; each test builds its
// own MainWindow on them.
class WindowInUseTest : public WindowTest {};

// 1. Return and Escape answer every destructive question with the safe button.
TEST_F(WindowInUseTest, DestructiveQuestionsDefaultToTheSafeAnswer)
{
    // One keyword and one caption give the reset something to erase, so the counts of 1 checked
    // below show that nothing was reset.
    MainWindow window(*state, *sessions);
    window.show();
    state->storeKeyword(line("ANNA", "Hi."));
    state->setCaptions({ caption("Hi.", 0, 10) });

    // Return and Enter both trigger the default button and Escape the escape button, so all three
    // must land on Cancel; a fresh alert is opened for each key.
    for (const int key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape }) {
        // Turning the flag on is what makes the content view open its reset alert, which
        // resetAlert then returns.
        state->setShowResetConfirmation(true);
        QMessageBox* alert = window.content()->resetAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->defaultButton(), buttonTitled(alert, "Cancel"));
        EXPECT_EQ(alert->escapeButton(), buttonTitled(alert, "Cancel"));
        QTest::keyClick(alert, Qt::Key(key));
        // The test waits until the alert is gone, because the view may not drop its pointer at
        // once.
        processEventsUntil([&]() { return window.content()->resetAlert() == nullptr; });
        EXPECT_EQ(window.content()->resetAlert(), nullptr);
        // Answering the alert by any key clears the confirmation flag again.
        EXPECT_FALSE(state->showResetConfirmation());
        EXPECT_EQ(state->keywords().size(), 1) << key;
        EXPECT_EQ(state->captions().size(), 1) << key;
    }

    WorkArea* area = window.content()->workArea();
    for (const int key : { Qt::Key_Return, Qt::Key_Escape }) {
        // The matching double poses the question that the work area shows as its re-match alert;
        // confirmed counts acceptances, so it must stay 0 after both keys.
        matching->ask(true, false);
        QMessageBox* alert = area->rematchAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->defaultButton(), buttonTitled(alert, "Cancel"));
        QTest::keyClick(alert, Qt::Key(key));
        processEventsUntil([&]() { return area->rematchAlert() == nullptr; });
        EXPECT_EQ(matching->confirmed, 0) << key;
    }

    for (const int key : { Qt::Key_Return, Qt::Key_Escape }) {
        // This call, with one name in its list, makes the work area show its forked-mirror alert,
        // whose safe answer is "Leave As Is".
        matching->ask(false, true, { QStringLiteral("A") });
        QMessageBox* alert = area->forkedMirrorAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->defaultButton(), buttonTitled(alert, "Leave As Is"));
        QTest::keyClick(alert, Qt::Key(key));
        processEventsUntil([&]() { return area->forkedMirrorAlert() == nullptr; });
    }
    // resolved holds one entry per answered alert, here two false entries, one for Return and one
    // for Escape.
    EXPECT_EQ(matching->resolved, (QList<bool> { false, false }));
}

// 2. Ctrl+Q quits through the final save, and the program ends with status 0.
TEST_F(WindowInUseTest, CtrlQQuitsThroughTheFinalSave)
{
    MainWindow window(*state, *sessions);
    // The quit action must exist, carry Ctrl+Q and be the last entry of the application menu
    // before anything is pressed.
    QAction* quit = window.quitAction();
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), "Quit Kestrune Pro");
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_TRUE(window.applicationMenu()->actions().contains(quit));
    EXPECT_EQ(window.applicationMenu()->actions().last(), quit);
    window.show();
    window.activateWindow();
    // The shortcut only reaches an active window, so the test waits for activation before the
    // event loop starts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    state->storeKeyword(line("ANNA", "Hi."));

    LogCapture log;
    // A zero-delay timer runs the key click once exec has started the event loop, because quitting
    // needs a running loop to return a status.
    QTimer::singleShot(0, &window, [&window]() {
        window.activateWindow();
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    });
    // Should the shortcut not reach the window, the run still ends, with a status that fails.
    QTimer watchdog;
    // The watchdog makes exec return 7 after 20 seconds, so a lost shortcut fails the status check
    // instead of hanging the run.
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, []() { QCoreApplication::exit(7); });
    watchdog.start(20000);
    // exec returns the code passed to exit; an orderly quit returns 0.
    const int status = QApplication::exec();
    watchdog.stop();
    EXPECT_EQ(status, 0);
    // The log line and the single stored session together show that the final save ran before the
    // loop ended.
    EXPECT_TRUE(log.contains("[App] Saved session upon termination"));
    ASSERT_EQ(sessions->sessions().size(), 1);
}

// 3. The frameless window resizes from its edges and corners and keeps its minimum size.
TEST(EdgeResizeTest, EdgesAndCornersOfTheBand)
{
    using corvel::CorvelEdgeResizer;
    // With a 1210 by 800 window the cases fix the band: x 1204 to 1209 is the right edge and 1203
    // is inside, so the band is 6 pixels wide. The corner case at x 1200, 9 pixels from the right
    // edge, shows that corners reach further along their edges than the band does.
    const QSize size(1210, 800);
    struct Case {
        QPoint at;
        Qt::Edges edges;
        Qt::CursorShape cursor;
    } cases[] = {
        { { 600, 400 }, {}, Qt::ArrowCursor },
        { { 1209, 400 }, Qt::RightEdge, Qt::SizeHorCursor },
        { { 1204, 400 }, Qt::RightEdge, Qt::SizeHorCursor },
        { { 1203, 400 }, {}, Qt::ArrowCursor },
        { { 0, 400 }, Qt::LeftEdge, Qt::SizeHorCursor },
        { { 600, 0 }, Qt::TopEdge, Qt::SizeVerCursor },
        { { 600, 799 }, Qt::BottomEdge, Qt::SizeVerCursor },
        { { 1209, 799 }, Qt::RightEdge | Qt::BottomEdge, Qt::SizeFDiagCursor },
        { { 1200, 799 }, Qt::RightEdge | Qt::BottomEdge, Qt::SizeFDiagCursor }, // a corner reaches along its edges
        { { 2, 2 }, Qt::LeftEdge | Qt::TopEdge, Qt::SizeFDiagCursor },
        { { 1209, 0 }, Qt::RightEdge | Qt::TopEdge, Qt::SizeBDiagCursor },
        { { 0, 799 }, Qt::LeftEdge | Qt::BottomEdge, Qt::SizeBDiagCursor },
        { { 1210, 400 }, {}, Qt::ArrowCursor },
        { { -1, 400 }, {}, Qt::ArrowCursor },
    };
    for (const Case& c : cases) {
        // Each point is checked in two steps, point to edges and edges to cursor; the coordinates
        // are streamed so a failure names its case. Points just outside, such as x 1210 or -1,
        // give no edges.
        EXPECT_EQ(CorvelEdgeResizer::edgesAt(c.at, size), c.edges) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(CorvelEdgeResizer::cursorFor(c.edges), c.cursor) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(WindowInUseTest, EdgesHandTheResizeToTheWindowManager)
{
    MainWindow window(*state, *sessions);
    // The window has no system frame, so the resize band has to come from the application.
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    window.resize(1210, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    corvel::CorvelEdgeResizer* resizer = corvel::CorvelEdgeResizer::of(&window);
    ASSERT_NE(resizer, nullptr);
    QList<Qt::Edges> started;
    // The callback replaces the start of the resize that would go to the window manager and
    // records the edges it would pass.
    resizer->setStartResize([&started](QWindow*, Qt::Edges edges) {
        started.append(edges);
        return true;
    });

    // Hovering the right edge shows the resize cursor; moving inside takes it away again.
    QTest::mouseMove(window.windowHandle(), QPoint(1208, 400));
    // Hovering inside the band sets an application-wide override cursor, and leaving the band
    // removes it again.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
    QTest::mouseMove(window.windowHandle(), QPoint(600, 400));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A press on the edge, over whatever child lies there, starts the resize; inside it does not.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(1208, 400));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(1208, 400));
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(1209, 799));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(1209, 799));
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(600, 400));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(600, 400));
    EXPECT_EQ(started, (QList<Qt::Edges> { Qt::RightEdge, Qt::RightEdge | Qt::BottomEdge }));
    // No override cursor may remain after the presses and releases.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The minimum size holds, and a maximised window has no resize band.
    window.resize(700, 500);
    EXPECT_GE(window.width(), 1210);
    EXPECT_GE(window.height(), 800);
    EXPECT_TRUE(resizer->isResizable());
    // Maximising removes the resize band, which isResizable reports as false.
    window.showMaximized();
    processEventsUntil([&]() { return window.isMaximized(); });
    EXPECT_FALSE(resizer->isResizable());
}

// 4. Every symbol the window asks for has a drawing.
TEST_F(WindowInUseTest, EverySymbolTheWindowAsksForDraws)
{
    // The recorder keeps what earlier windows of this process asked for; this window's names are
    // the ones added from here on.
    const QSet<QString> before = corvel::CorvelIcon::requestedSymbolNames();
    // The sidebar is stored as shown so that the sidebar's symbols are also asked for while
    // painting.
    SidebarShown sidebar;
    MainWindow window(*state, *sessions);
    window.resize(1400, 800);
    window.show();
    fillState(*state);
    window.content()->setShowDiagnosticsPanel(true);
    // grab forces a full paint for each phase, and painting is what records the symbol names.
    for (const WorkflowPhase phase : { WorkflowPhase::transcribe, WorkflowPhase::scriptParsing,
                                       WorkflowPhase::matchCaptions, WorkflowPhase::keywords }) {
        state->setCurrentPhase(phase);
        (void)window.grab();
    }

    // These five names must come from drawing done in this process; the names are not limited to
    // this window.
    const QSet<QString> requested = corvel::CorvelIcon::requestedSymbolNames();
    // The window's own drawing asked for these (the recorder sees what is really drawn).
    for (const char* drawn : { "stethoscope", "tag", "text.bubble", "arrow.left.arrow.right", "xmark" })
        EXPECT_TRUE(requested.contains(QString::fromLatin1(drawn))) << drawn;
    // The set difference leaves only names that this window added beyond the earlier snapshot.
    QStringList names = (requested - before).values();
    // The names the window's own parts use, also where no state above shows them.
    for (const WorkflowPhase phase : { WorkflowPhase::autoSequence, WorkflowPhase::transcribe, WorkflowPhase::scriptParsing,
                                       WorkflowPhase::matchCaptions, WorkflowPhase::keywords })
        names << WorkflowPhases::icon(phase);
    names << QStringLiteral("stethoscope") << QStringLiteral("arrow.triangle.2.circlepath")
          << QStringLiteral("sidebar.leading") << QStringLiteral("sidebar.trailing") << QStringLiteral("doc.badge.minus")
          << QStringLiteral("tag") << QStringLiteral("text.bubble") << QStringLiteral("arrow.counterclockwise")
          << QStringLiteral("questionmark.circle");
    // Removing duplicates and sorting gives a stable order for the contact sheet and the failure
    // messages.
    names.removeDuplicates();
    names.sort();

    // A contact sheet of every drawing, to look at.
    const int cell = 40;
    // Each name gets a 40-pixel square; 20 names give an 800 by 40 sheet.
    QImage sheet(cell * int(names.size()), cell, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(30, 30, 32));
    QPainter painter(&sheet);
    for (int i = 0; i < names.size(); ++i) {
        const QImage image = corvel::CorvelIcon::render(corvel::CorvelIcon::SourceKind::sfSymbol, names[i], 32,
                                                        corvel::Color::white(), 1.0);
        // A pixel counts as ink when its alpha is above 64 of 255; a symbol needs more than 20
        // such pixels to count as drawn.
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
        EXPECT_GT(ink, 20) << "symbol without a drawing: " << names[i].toStdString();
        // A null image is left off the sheet, but its ink count of 0 has already failed the check
        // above.
        if (!image.isNull())
            painter.drawImage(QPoint(i * cell + 4, 4), image);
    }
    painter.end();
    EXPECT_TRUE(sheet.save(rendersDir() + QStringLiteral("/window-symbols.png")));
}

// 5. At the smallest window with both side columns open the tab titles stay whole; long texts
// end in "…"; the diagnostics card shows its rows.
TEST_F(WindowInUseTest, NarrowestWindowKeepsTabTitlesWhole)
{
    SidebarShown sidebar;
    MainWindow window(*state, *sessions);
    // 1210 by 800 is the smallest size the window allows.
    window.resize(1210, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    fillState(*state);
    // The long file names and the long status message are there to force text to be shortened in
    // the narrow layout.
    state->setAudioFileURL(QUrl::fromLocalFile(QStringLiteral("/media/day1/A001_C002_take_with_a_long_name.wav")));
    state->setVideoFileURL(QUrl::fromLocalFile(QStringLiteral("/media/day1/A001_C002_take_with_a_long_name.mov")));
    state->setSelectedScenes({ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("10") });
    state->setStatusMessage(QStringLiteral("Matched 2 of 2 lines in scene 1 after checking every caption against the script"));
    window.content()->setShowDiagnosticsPanel(true);
    // The sidebar must actually be open for this to be the layout with both side columns.
    ASSERT_FALSE(window.content()->shell()->isSidebarCollapsed());

    HeaderView* header = window.content()->workArea()->header();
    for (const WorkflowPhase phase : { WorkflowPhase::keywords, WorkflowPhase::matchCaptions }) {
        state->setCurrentPhase(phase);
        // The wait and the event processing let the header lay out again after the phase change,
        // before any geometry is read.
        QTest::qWait(20);
        QApplication::processEvents();
        for (PhaseButton* tab : header->tabs()) {
            // A tab at least as wide as its size hint, and inside the header, shows its whole
            // title.
            EXPECT_GE(tab->width(), tab->sizeHint().width()) << tab->text().toStdString();
            EXPECT_TRUE(header->rect().contains(tab->geometry())) << tab->text().toStdString();
        }
        // Nothing on the right overlaps the tabs or leaves the bar.
        const int tabsEnd = header->tabs().last()->geometry().right();
        for (QWidget* control : { static_cast<QWidget*>(header->rematchButton()), static_cast<QWidget*>(header->resetButton()),
                                  static_cast<QWidget*>(header->helpButton()), static_cast<QWidget*>(header->diagnosticsToggle()) }) {
            // Hidden controls are skipped because their geometry is not shown.
            if (control->isHidden())
                continue;
            EXPECT_GT(control->geometry().left(), tabsEnd);
            EXPECT_LE(control->geometry().right(), header->width());
            EXPECT_GE(control->width(), control->sizeHint().width());
        }
    }
    // At this width the header is expected to switch to its compact form.
    EXPECT_TRUE(header->isCompact());
    EXPECT_EQ(accessibleName(header->resetButton()), "Reset All");

    auto* status = qobject_cast<ElidedLabel*>(window.content()->workArea()->statusBar()->statusLabel());
    ASSERT_NE(status, nullptr);
    // shownText is the shortened text on screen, while text keeps the full message, which still
    // ends with "script".
    EXPECT_TRUE(status->shownText().endsWith(QStringLiteral("…"))) << status->shownText().toStdString();
    EXPECT_TRUE(status->text().endsWith("script"));

    // Every diagnostics row lies within the card, reachable by the scroll area.
    DiagnosticsPanel* diagnostics = window.content()->workArea()->diagnosticsPanel();
    auto* scroll = diagnostics->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(scroll->widget(), nullptr);
    // The scroll content is at least its minimum height, so no row is squeezed, and the viewport
    // is more than 200 pixels tall.
    EXPECT_GE(scroll->widget()->height(), scroll->widget()->minimumSizeHint().height());
    EXPECT_GT(scroll->viewport()->height(), 200);
    const QList<QLabel*> labels = scroll->widget()->findChildren<QLabel*>();
    bool sawProcessingLine = false;
    for (QLabel* label : labels) {
        // The "Idle" label is the processing row; it must be among the labels in the card.
        sawProcessingLine = sawProcessingLine || label->text() == "Idle";
        EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
        // A label whose right edge lies within the viewport width is not clipped sideways.
        EXPECT_LE(label->geometry().right(), scroll->viewport()->width()) << label->text().toStdString();
    }
    EXPECT_TRUE(sawProcessingLine);

    const QImage image = window.grab().toImage();
    EXPECT_TRUE(image.save(rendersDir() + QStringLiteral("/main-window-both-columns.png")));
}

// 6. Disabled menu items are dimmer than enabled ones, never brighter or bolder.
TEST(DarkAppearanceTest, DisabledMenuItemsAreDimmer)
{
    const QPalette palette = corvel::CorvelDarkAppearance::palette();
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText }) {
        const QColor enabled = palette.color(QPalette::Active, role);
        const QColor disabled = palette.color(QPalette::Disabled, role);
        // Alpha times value serves as brightness; for each of the three text roles the disabled
        // colour must be strictly lower than the active one.
        EXPECT_LT(disabled.alphaF() * disabled.valueF(), enabled.alphaF() * enabled.valueF()) << role;
    }

    // A fixed Fusion style makes the rendering independent of the platform style. setStyle does
    // not take ownership, and the unique_ptr, declared before the menu, destroys the style after
    // the menu.
    std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    QMenu menu;
    menu.setStyle(style.get());
    menu.setPalette(palette);
    menu.setFont(corvel::CorvelDarkAppearance::interfaceFont());
    menu.addAction(QStringLiteral("Export Current Session"));
    // Both items carry the same text, so any difference in the pixels comes only from the enabled
    // state.
    menu.addAction(QStringLiteral("Export Current Session"))->setEnabled(false);
    menu.adjustSize();
    // Converting to RGB32 drops alpha, so qGray compares opaque colours.
    const QImage image = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.save(rendersDir() + QStringLiteral("/menu-enabled-disabled.png"));
    const QRect first = menu.actionGeometry(menu.actions().at(0));
    const QRect second = menu.actionGeometry(menu.actions().at(1));
    // The background is sampled 2 pixels in from the left on the middle row of the first item, to
    // the left of its text.
    const QRgb background = image.pixel(2, first.center().y());
    // Brightest text pixel and how many pixels the text covers.
    auto measure = [&](const QRect& rect) {
        int brightest = 0;
        int ink = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const int value = qGray(image.pixel(x, y));
                brightest = std::max(brightest, value);
                // A pixel counts as ink when its grey level differs from the background by more
                // than 24.
                ink += std::abs(value - qGray(background)) > 24 ? 1 : 0;
            }
        }
        return std::make_pair(brightest, ink);
    };
    const auto [enabledBright, enabledInk] = measure(first);
    const auto [disabledBright, disabledInk] = measure(second);
    EXPECT_GT(enabledInk, 0);
    // Disabled text must be strictly less bright, and cover no more pixels, so it is neither
    // brighter nor bolder.
    EXPECT_LT(disabledBright, enabledBright);
    EXPECT_LE(disabledInk, enabledInk);
}

// 7. One typeface throughout and status colours from the kit.
TEST_F(WindowInUseTest, OneTypefaceAndKitStatusColours)
{
    // The dark palette and font apply only until the end of this test, when the destructor
    // restores them.
    DarkAppearance look;
    // QFontInfo gives the family that font matching actually resolved, so requested and
    // substituted fonts are compared fairly.
    const QString kitFamily = QFontInfo(corvel::CorvelDarkAppearance::interfaceFont()).family();
    MainWindow window(*state, *sessions);
    window.resize(1400, 800);
    window.show();
    fillState(*state);
    state->setCurrentPhase(WorkflowPhase::matchCaptions);
    window.content()->setShowDiagnosticsPanel(true);
    QApplication::processEvents();
    ASSERT_TRUE(window.content()->workArea()->header()->rematchButton()->isVisible());

    QStringList strangers;
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    // The menu bar and its menus are added explicitly; names listed twice are dropped by
    // removeDuplicates below.
    widgets << window.menuBar();
    for (QAction* action : window.menuBar()->actions())
        if (action->menu())
            widgets << action->menu();
    for (QWidget* widget : widgets) {
        const QString family = QFontInfo(widget->font()).family();
        // Fixed-pitch fonts are exempt, so monospaced text is not counted as a stranger.
        if (family != kitFamily && !widget->font().fixedPitch())
            strangers << QStringLiteral("%1 (%2): %3").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                          widget->objectName(), family);
    }
    strangers.removeDuplicates();
    EXPECT_TRUE(strangers.isEmpty()) << strangers.join("\n").toStdString();

    // The last row is the processing line: "Idle" with the kit's green, which must not be plain
    // 0,255,0.
    const QList<DiagnosticsPanel::Row> rows = DiagnosticsPanel::rows(*state, std::nullopt);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last().label, "Idle");
    EXPECT_EQ(rows.last().dotColor, corvel::Color::green());
    EXPECT_NE(rows.last().dotColor, QColor(0, 255, 0));
    // While processing, the same row's dot turns the kit's orange.
    state->setIsProcessing(true);
    EXPECT_EQ(DiagnosticsPanel::rows(*state, std::nullopt).last().dotColor, corvel::Color::orange());
}

// 8. The diagnostics name the engine that runs here.
TEST_F(WindowInUseTest, DiagnosticsNameTheEngineThatRuns)
{
    // Every model version leads to the same engine line, so the choice made in the transcription
    // settings never changes the engine named.
    for (const TranscriptionModelVersion chosen : TranscriptionModelVersions::allCases()) {
        state->transcription().setModelVersion(chosen);
        const QStringList lines = DiagnosticsPanel::describe(DiagnosticsPanel::rows(*state, std::nullopt));
        EXPECT_TRUE(lines.contains("Engine: PocketSphinx (Built-in)")) << lines.join("\n").toStdString();
    }
}

// 9. Controls are named by their visible labels, text-less ones by their tooltips; the current
// tab is checked.
TEST_F(WindowInUseTest, AccessibleNamesAndTheCurrentTab)
{
    MainWindow window(*state, *sessions);
    window.resize(1600, 800);
    window.show();
    fillState(*state);
    state->setCurrentPhase(WorkflowPhase::scriptParsing);
    QApplication::processEvents();
    WorkArea* area = window.content()->workArea();
    HeaderView* header = area->header();
    StatusBarView* bar = area->statusBar();

    EXPECT_EQ(accessibleName(header->resetButton()), "Reset All");
    EXPECT_EQ(accessibleName(header->helpButton()), "Help");
    EXPECT_EQ(accessibleName(header->diagnosticsToggle()->button()), "Diagnostics");
    // This test does not set the sidebar default, and it expects the sidebar toggle to offer "Show
    // Sidebar".
    EXPECT_EQ(accessibleName(window.content()->sidebarToggle()), "Show Sidebar");
    EXPECT_EQ(accessibleName(bar->clearScriptButton()), "Clear Script");
    // From scriptParsing the back button names Transcribe and the forward button names Match
    // Captions.
    EXPECT_EQ(accessibleName(bar->backButton()), "Back to Transcribe");
    EXPECT_EQ(accessibleName(bar->forwardButton()), "Continue to Match Captions");
    EXPECT_EQ(accessibleName(bar->keywordsBadge()), "Keywords");
    EXPECT_EQ(accessibleName(bar->captionsBadge()), "Captions");
    QAccessibleInterface* reset = QAccessible::queryAccessibleInterface(header->resetButton());
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->text(QAccessible::Description), "Reset all pages: Transcription, Script, Matches, Titles");

    // Clip Groups, Keyword Palette and Re-Match are checked only after switching to the keywords
    // phase.
    state->setCurrentPhase(WorkflowPhase::keywords);
    QApplication::processEvents();
    EXPECT_EQ(accessibleName(header->clipGroupsButton()), "Clip Groups");
    EXPECT_EQ(accessibleName(header->keywordPaletteButton()), "Keyword Palette");
    EXPECT_EQ(accessibleName(header->rematchButton()), "Re-Match");

    for (const WorkflowPhase current : { WorkflowPhase::transcribe, WorkflowPhase::keywords }) {
        state->setCurrentPhase(current);
        // Each tab is checkable and reports checked only when its phase is the current one; this
        // is tried with the first phase and with the last.
        for (PhaseButton* tab : header->tabs()) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tab);
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->text(QAccessible::Name), tab->text());
            EXPECT_EQ(bool(face->state().checkable), true);
            EXPECT_EQ(bool(face->state().checked), tab->phase() == current) << tab->text().toStdString();
        }
    }
    // Clicking the current tab keeps it current and checked.
    PhaseButton* keywordsTab = header->tabs().last();
    keywordsTab->click();
    EXPECT_TRUE(keywordsTab->isChecked());
    EXPECT_EQ(state->currentPhase(), WorkflowPhase::keywords);
}
