// The header, its phase tabs, the status bar and the diagnostics rows, each against the state.
#include "app/views/window/WindowTestSupport.h"

#include "CorvelColor.h"
#include "CorvelFloatingPanel.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "editor/EditorState.h"
#include "model/AppState.h"
#include "model/TranscriptionModelVersion.h"
#include "views/matching/MatchStatisticsBar.h"
#include "views/window/DiagnosticsPanel.h"
#include "views/window/HeaderView.h"
#include "views/window/PhaseButton.h"
#include "views/window/StatusBarView.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace windowtest;

namespace {
// Reads the text of the kit tooltip attached to the widget. A widget with no tooltip attached
// gives an empty string, so every assertion can compare against a plain QString.
QString tooltipOf(const QWidget* widget)
{
    const corvel::CorvelTooltip* tip = corvel::CorvelTooltip::of(widget);
    return tip ? tip->text() : QString();
}

// Uses the widget's own hidden flag rather than isVisible(). These views are never shown on
// screen, so isVisible() would be false for every child. isHidden() reflects only the show and
// hide calls the view itself makes.
bool shown(const QWidget* widget)
{
    return !widget->isHidden();
}
}

TEST(PhaseButtonTest, EnableRuleActiveLookAndClicks)
{
    AppState state;
    HeaderView header(state);
    const QList<PhaseButton*>& tabs = header.tabs();
    // The header builds its tabs in phase order, so below tabs[0] is Transcribe and tabs[3] is
    // Keywords. ASSERT stops the test before the index loops could run past a shorter list.
    ASSERT_EQ(tabs.size(), 4);
    QStringList titles;
    for (PhaseButton* tab : tabs)
        titles << tab->text();
    EXPECT_EQ(titles, (QStringList { "1. Transcribe", "2. Script", "3. Matching", "4. Keywords" }));

    // highestCompletedPhase -> which tabs are usable.
    const QList<std::pair<WorkflowPhase, QList<bool>>> table {
        { WorkflowPhase::autoSequence, { true, false, false, false } },
        { WorkflowPhase::transcribe, { true, true, false, false } },
        { WorkflowPhase::scriptParsing, { true, true, true, false } },
        { WorkflowPhase::matchCaptions, { true, true, true, true } },
        { WorkflowPhase::keywords, { true, true, true, true } },
    };
    // Each row maps a completed phase to the usable tabs: a tab unlocks once the phase before it
    // is completed. For example, completing transcribe (the second row) unlocks tabs 0 and 1 only.
    // Completing matchCaptions or keywords unlocks all four.
    for (const auto& [highest, expected] : table) {
        state.setHighestCompletedPhase(highest);
        for (int i = 0; i < 4; ++i) {
            // Streaming the raw phase value and the index into the failure message identifies
            // which table row and which tab disagreed.
            EXPECT_EQ(tabs[i]->isPhaseEnabled(), expected[i]) << WorkflowPhases::rawValue(highest) << " tab " << i;
            // isEnabled is checked as well as isPhaseEnabled. The Qt enabled flag must follow the
            // phase rule, not only the tab's look.
            EXPECT_EQ(tabs[i]->isEnabled(), expected[i]);
        }
    }

    // A locked tab ignores clicks; a reachable one switches the phase.
    state.setHighestCompletedPhase(WorkflowPhase::autoSequence);
    // Only autoSequence is completed, so tab 2 is locked. The click must leave the phase at
    // transcribe, where a fresh AppState starts.
    QTest::mouseClick(tabs[2], Qt::LeftButton);
    EXPECT_EQ(state.currentPhase(), WorkflowPhase::transcribe);
    state.setHighestCompletedPhase(WorkflowPhase::transcribe);
    // With transcribe completed, tab 1 is reachable. Clicking it switches the current phase to
    // scriptParsing and makes that tab the active one, drawn in white.
    QTest::mouseClick(tabs[1], Qt::LeftButton);
    EXPECT_EQ(state.currentPhase(), WorkflowPhase::scriptParsing);
    EXPECT_TRUE(tabs[1]->isActive());
    EXPECT_EQ(tabs[1]->foregroundColor(), corvel::Color::white());

    // No tab is active during autoSequence; a current tab beyond the limit is active but locked.
    state.setCurrentPhase(WorkflowPhase::autoSequence);
    // autoSequence has no tab of its own, so no tab may report itself active while it is current.
    for (PhaseButton* tab : tabs)
        EXPECT_FALSE(tab->isActive());
    // The highest completed phase is still transcribe. Forcing keywords as current therefore gives
    // a tab that is active but locked, and it must not draw a hover fill. The reachable, inactive
    // tab 0 uses the secondary text colour. The locked tab 2 uses the tertiary one.
    state.setCurrentPhase(WorkflowPhase::keywords);
    EXPECT_TRUE(tabs[3]->isActive());
    EXPECT_FALSE(tabs[3]->isPhaseEnabled());
    EXPECT_EQ(tabs[0]->foregroundColor(), corvel::Color::corvelTextSecondary());
    EXPECT_EQ(tabs[2]->foregroundColor(), corvel::Color::corvelTextTertiary());
    EXPECT_FALSE(tabs[3]->drawsHoverFill());
}

TEST(HeaderViewTest, ControlsTitlesAndTooltipsByState)
{
    AppState state;
    HeaderView header(state);
    std::optional<WindowMatching::Scope> requested;
    // The callback stores whatever scope the header asks to re-match. It stays empty until a click
    // or a menu action fires it, which the ASSERT below relies on.
    header.setOnRematch([&](const WindowMatching::Scope& scope) { requested = scope; });

    // Transcription and script: only Reset All, Help and the diagnostics toggle on the right.
    for (WorkflowPhase phase : { WorkflowPhase::transcribe, WorkflowPhase::scriptParsing }) {
        // The same right-hand layout must hold in both early phases, so the checks run once per
        // phase.
        state.setCurrentPhase(phase);
        EXPECT_FALSE(shown(header.clipGroupsButton()));
        EXPECT_FALSE(shown(header.keywordPaletteButton()));
        EXPECT_FALSE(shown(header.rematchButton()));
        EXPECT_TRUE(shown(header.resetButton()));
        EXPECT_TRUE(shown(header.helpButton()));
        EXPECT_TRUE(shown(header.diagnosticsToggle()));
    }

    // Keywords before any run: clip groups only.
    state.setCurrentPhase(WorkflowPhase::keywords);
    // In keywords with no match results yet, only the clip groups toggle joins the fixed buttons.
    EXPECT_TRUE(shown(header.clipGroupsButton()));
    EXPECT_FALSE(shown(header.keywordPaletteButton()));
    EXPECT_FALSE(shown(header.rematchButton()));

    // Results without captions: the palette toggle, no re-match control.
    const DialogueKeyword spoken = line("ANNA", "Hello there.");
    // The keyword is stored first so that the match result built from it refers to an existing
    // keyword id. Results alone bring the palette toggle. The re-match button also needs captions,
    // which arrive on the lines below.
    state.storeKeyword(spoken);
    state.setMatchResults({ result(spoken, MatchStatus::exactMatch) });
    EXPECT_TRUE(shown(header.keywordPaletteButton()));
    EXPECT_FALSE(shown(header.rematchButton()));
    state.setCaptions({ caption("Hello there.", 0, 24) });
    EXPECT_TRUE(shown(header.rematchButton()));

    // Matching phase after a run: re-match control, no palette toggle.
    state.setCurrentPhase(WorkflowPhase::matchCaptions);
    // The same state shown in the matching phase swaps the palette and clip groups toggles for the
    // re-match button.
    EXPECT_TRUE(shown(header.rematchButton()));
    EXPECT_FALSE(shown(header.keywordPaletteButton()));
    EXPECT_FALSE(shown(header.clipGroupsButton()));
    EXPECT_EQ(header.rematchButton()->text(), "Re-Match");
    EXPECT_EQ(tooltipOf(header.rematchButton()), "Re-match every clip in this session.");

    // Without a clip name face and menu both cover the session.
    header.rematchButton()->click();
    // The click calls the callback synchronously. With no clip name set, the requested scope is
    // the whole session.
    ASSERT_TRUE(requested);
    EXPECT_TRUE(requested->isWholeSession());

    // Setting a clip name changes the button's face and tooltip and narrows its click to that
    // clip. The menu's re-match-all action keeps requesting the whole session, as checked after
    // the trigger.
    header.setRematchClipName(QStringLiteral("12-3-1 Cam A"));
    EXPECT_EQ(header.rematchButton()->text(), "Re-Match Clip");
    EXPECT_EQ(tooltipOf(header.rematchButton()),
              "Re-match only \"12-3-1 Cam A\". Every other clip keeps its current keywords — use the menu for all clips.");
    header.rematchButton()->click();
    EXPECT_EQ(requested, WindowMatching::Scope::clip("12-3-1 Cam A"));
    header.rematchAllAction()->trigger();
    EXPECT_TRUE(requested->isWholeSession());

    // While matching: "Matching...", disabled, tooltip still names the clip.
    state.setIsMatching(true);
    // While matching runs, the button shows progress and is disabled. Its tooltip keeps naming the
    // clip from the earlier setRematchClipName call.
    EXPECT_EQ(header.rematchButton()->text(), "Matching...");
    EXPECT_FALSE(header.rematchButton()->isEnabled());
    EXPECT_TRUE(tooltipOf(header.rematchButton()).contains("12-3-1 Cam A"));

    EXPECT_EQ(tooltipOf(header.resetButton()), "Reset all pages: Transcription, Script, Matches, Titles");
    EXPECT_EQ(tooltipOf(header.helpButton()), "Opens the Kestrune Pro Website");
    EXPECT_EQ(tooltipOf(header.clipGroupsButton()), "Show/Hide Clip Groups");
    EXPECT_EQ(tooltipOf(header.keywordPaletteButton()), "Show/Hide Keyword Palette");

    // Buttons and toggles.
    header.resetButton()->click();
    // Reset does not clear anything itself. It only raises the confirmation flag in the state.
    EXPECT_TRUE(state.showResetConfirmation());
    // The flag is read before the click, so the check is that the click flips the value, whatever
    // it started as.
    const bool tile = state.showClipGroupsTile();
    header.clipGroupsButton()->click();
    EXPECT_NE(state.showClipGroupsTile(), tile);
    QList<QUrl> opened;
    // Replacing the URL opener makes the help click record the URL instead of opening a browser.
    // The test can then compare it with helpUrl().
    header.setUrlOpener([&](const QUrl& url) { opened.append(url); });
    header.helpButton()->click();
    EXPECT_EQ(opened, QList<QUrl> { HeaderView::helpUrl() });
    bool toggled = false;
    QObject::connect(&header, &HeaderView::diagnosticsPanelToggled, [&](bool on) { toggled = on; });
    // The toggle is a wrapper, so its inner button is clicked. The click emits the signal with
    // true and leaves the toggle marked active.
    header.diagnosticsToggle()->button()->click();
    EXPECT_TRUE(toggled);
    EXPECT_TRUE(header.diagnosticsToggle()->isActive());

    // The hidden sidebar moves the tabs 104 points to the right.
    header.setSidebarVisible(false);
    // The difference 120 − 16 is the 104-point shift the hidden sidebar causes.
    EXPECT_EQ(header.leadingInset(), 120);
    header.setSidebarVisible(true);
    EXPECT_EQ(header.leadingInset(), 16);
}

TEST(StatusBarViewTest, ZonesByPhase)
{
    AppState state;
    StatusBarView bar(state);

    // A fresh session: counts 0 and 0, disabled "Continue to Script", no spinner.
    EXPECT_EQ(bar.keywordsBadge()->count(), 0);
    // A fresh state has no keywords and no captions, so both badges start at zero. The forward
    // button is disabled until captions exist.
    EXPECT_EQ(bar.captionsBadge()->count(), 0);
    EXPECT_EQ(bar.forwardButton()->text(), "Continue to Script");
    EXPECT_FALSE(bar.forwardButton()->isEnabled());
    EXPECT_FALSE(shown(bar.backButton()));
    EXPECT_FALSE(shown(bar.spinner()));
    EXPECT_EQ(bar.statusLabel()->text(), "");
    // The spinner follows isProcessing and the label follows the status message. Each is set
    // separately here.
    state.setIsProcessing(true);
    state.setStatusMessage("Working");
    EXPECT_TRUE(shown(bar.spinner()));
    EXPECT_EQ(bar.statusLabel()->text(), "Working");
    // Two captions set the badge to 2 and enable forward. The forward click then moves straight to
    // scriptParsing.
    state.setCaptions({ caption("a", 0, 10), caption("b", 10, 20) });
    EXPECT_EQ(bar.captionsBadge()->count(), 2);
    EXPECT_TRUE(bar.forwardButton()->isEnabled());
    bar.forwardButton()->click();
    EXPECT_EQ(state.currentPhase(), WorkflowPhase::scriptParsing);

    // Script: back, no Clear Script without lines, continue only with segments or lines.
    EXPECT_EQ(bar.backButton()->text(), "Back to Transcribe");
    EXPECT_FALSE(shown(bar.clearScriptButton()));
    EXPECT_EQ(bar.forwardButton()->text(), "Continue to Match Captions");
    EXPECT_FALSE(bar.forwardButton()->isEnabled());
    // Either source enables forward in the script phase. One transcript segment with text is
    // enough. After the result is emptied, a single stored keyword is enough again.
    TranscriptionSegment segment;
    segment.text = "hello";
    state.transcription().setResult({ segment });
    EXPECT_TRUE(bar.forwardButton()->isEnabled());
    state.transcription().setResult({});
    const DialogueKeyword spoken = line("ANNA", "Hello.");
    state.storeKeyword(spoken);
    EXPECT_TRUE(bar.forwardButton()->isEnabled());
    // Clear Script appears only once a keyword exists. The keyword badge counts that one stored
    // keyword.
    EXPECT_TRUE(shown(bar.clearScriptButton()));
    EXPECT_EQ(bar.keywordsBadge()->count(), 1);
    EXPECT_EQ(tooltipOf(bar.clearScriptButton()), "Clears Script Parsing: keywords, PDF, scenes");
    bar.clearScriptButton()->click();
    // Clear Script does not clear anything itself. It bumps a request counter in the state, which
    // reads 1 after this first click.
    EXPECT_EQ(state.clearScriptRequestId(), 1);
    bar.forwardButton()->click();
    // In the script phase, forward only bumps the continue-to-match counter. The phase stays
    // scriptParsing, so the bar itself does not advance to matching here.
    EXPECT_EQ(state.continueToMatchRequestId(), 1);
    EXPECT_EQ(state.currentPhase(), WorkflowPhase::scriptParsing);
    // Back from the script phase returns to transcribe.
    bar.backButton()->click();
    EXPECT_EQ(state.currentPhase(), WorkflowPhase::transcribe);

    // Matching before a run: no statistics, continue disabled; after: both.
    state.setCurrentPhase(WorkflowPhase::matchCaptions);
    EXPECT_EQ(bar.backButton()->text(), "Back to Script Parsing");
    // Before any match results, the statistics bar is hidden and forward is disabled.
    EXPECT_FALSE(shown(bar.statisticsBar()));
    EXPECT_EQ(bar.forwardButton()->text(), "Continue to Keywords");
    EXPECT_FALSE(bar.forwardButton()->isEnabled());
    // One exact result shows the statistics bar. It lists five buckets in a fixed order, each with
    // its count.
    state.setMatchResults({ result(spoken, MatchStatus::exactMatch) });
    EXPECT_TRUE(shown(bar.statisticsBar()));
    EXPECT_EQ(bar.statisticsBar()->shownCounts(),
              QStringList({ "Exact:1", "Close:0", "Minor:0", "Major:0", "None:0" }));
    // Unlike the script phase, forward in matching switches the phase directly to keywords.
    bar.forwardButton()->click();
    EXPECT_EQ(state.currentPhase(), WorkflowPhase::keywords);

    // Keywords: empty trailing zone without an editor; "Export to FCP" with one.
    EXPECT_FALSE(shown(bar.forwardButton()));
    // In keywords with no active editor, both navigation buttons are hidden and the trailing zone
    // is empty.
    EXPECT_FALSE(shown(bar.backButton()));
    EditorState editor;
    state.setActiveEditor(&editor);
    // The test calls refresh() explicitly after setting the active editor, and only then checks
    // that the export button appeared.
    bar.refresh();
    EXPECT_TRUE(shown(bar.forwardButton()));
    EXPECT_EQ(bar.forwardButton()->text(), "Export to FCP");
    bar.forwardButton()->click();
    // The export click only raises the state's export sheet flag.
    EXPECT_TRUE(state.showExportSheet());
}

TEST(DiagnosticsPanelTest, RowsFollowTheState)
{
    AppState state;
    // Nothing loaded: rows 1-10, 12, 13 and 18.
    EXPECT_EQ(DiagnosticsPanel::describe(DiagnosticsPanel::rows(state, std::nullopt)),
              (QStringList { "== Workflow", "Phase: 1. Transcribe", "Keywords: 0", "Captions: 0", "Match Results: 0",
                             "Transcript Segments: 0", "---", "== Transcription",
                             "Engine: PocketSphinx (Built-in)", // the engine that runs here
                             "● Event-Direct inactive", "---", "== Session", "● Idle" }));

    EventDirectCaptions perClip;
    // Event-direct captions are kept per clip, keyed by clip name. They are stored apart from the
    // flat caption list, which is why the count below stays at 0.
    perClip.insert("A", { caption("x", 0, 10) });
    state.setEventDirectCaptions(perClip);
    // Scenes are listed in plain string order. "10" sorts before "1A" because '0' comes before
    // 'A', and both sort before "2", giving "10, 1A, 2".
    state.setSelectedScenes({ "2", "10", "1A" });
    // Only the file name of the audio URL appears, not its folder.
    state.setAudioFileURL(QUrl::fromLocalFile("/media/day1/sound.wav"));
    // The LLM row appears only while the LLM is enabled, and it shows the model name.
    state.setLlmEnabled(true);
    state.setLlmModelName("tiny");
    state.setIsEventDirectRunning(true);
    // Event-direct running and processing are both on. The event-direct row reports the run, and
    // the session status, the last line, reports processing.
    state.setIsProcessing(true);
    const QUuid session = QUuid::createUuid();
    const QList<DiagnosticsPanel::Row> rows = DiagnosticsPanel::rows(state, session);
    const QStringList lines = DiagnosticsPanel::describe(rows);
    EXPECT_TRUE(lines.contains("Captions: 0")); // per-clip captions are not counted
    EXPECT_TRUE(lines.contains("Scenes: 10, 1A, 2"));
    EXPECT_TRUE(lines.contains("Audio: sound.wav"));
    EXPECT_TRUE(lines.contains("LLM: tiny"));
    EXPECT_TRUE(lines.contains("● Event-Direct run in progress [Running]"));
    // The session id is printed without braces and in upper case.
    EXPECT_TRUE(lines.contains("Session: " + session.toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_EQ(lines.last(), "● Processing…");
    state.setIsEventDirectRunning(false);
    // With the run over but the mode on, the event-direct row reports the mode. Disabling the LLM
    // removes every line that mentions it.
    state.setIsEventDirectMode(true);
    state.setLlmEnabled(false);
    const QStringList later = DiagnosticsPanel::describe(DiagnosticsPanel::rows(state, std::nullopt));
    EXPECT_TRUE(later.contains("● Event-Direct mode"));
    EXPECT_FALSE(later.join('\n').contains("LLM"));

    // The panel shows the live rows; its close button reports.
    bool closed = false;
    // The panel takes the state and a close callback. The callback is the only way this test
    // learns the panel was closed.
    DiagnosticsPanel panel(state, [&]() { closed = true; });
    // The panel's rows must equal the static rows built with the shared session manager's current
    // id.
    EXPECT_EQ(DiagnosticsPanel::describe(panel.shownRows()), DiagnosticsPanel::describe(DiagnosticsPanel::rows(state, SessionManager::shared().currentSessionId())));
    state.setCurrentPhase(WorkflowPhase::keywords);
    // The panel follows the state live. A phase change shows up in its rows without any refresh
    // call.
    EXPECT_TRUE(DiagnosticsPanel::describe(panel.shownRows()).contains("Phase: 4. Keywords"));
    // ASSERT guards the click below against a panel built without a close button.
    ASSERT_NE(panel.panel()->closeButton(), nullptr);
    panel.panel()->closeButton()->click();
    EXPECT_TRUE(closed);
}
