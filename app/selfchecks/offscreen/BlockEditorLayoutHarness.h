#pragma once
// The block editor's offscreen layout harness ("--run-blockeditor-layout-test"): renders the
// editor-mode toggle and the scene tabs, the script rows and three baseline probes; plays staged
// edits against re-parses and outside changes; merges scenes in the tab bar; measures the known-
// characters panel; and switches the list panel between the block editor and the classic list.
// Pictures go into the output folder; check lines read "[Toggle] PASS — …" / "[Toggle] FAIL — …".
// The verdict is the AND of the ten scenarios (exit status 0 or 1).
#include "model/keywords/DialogueKeyword.h"
#include "selfchecks/offscreen/OffscreenKit.h"

#include <QList>
#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QWidget;

class BlockEditorLayoutHarness {
public:
    static bool run(const QString& outputDir);

    // count lines of one scene: number i + 1, "ANNA" on even i and "BERND" on odd i, dialogue
    // "Kurze Zeile <i + 1>."; with longFirst the second line carries longLine() instead.
    static QList<DialogueKeyword> makeKeywords(const QString& scene, int count, bool longFirst);
    static QString longLine();
    // The content on the harness backdrop: 16 points of padding, top-leading, window background.
    static QWidget* onBackdrop(QWidget* content);

    // The text views of a widget tree in pre-order: the widget itself first, then its children's.
    static QList<QPlainTextEdit*> textViews(QWidget* root);
    // Types text at the end of the first text view reading exactly `matching`, through the
    // view's own input path, then settles 0.4 s. False, with a FAIL line, when none reads so.
    static bool typeIntoDialogue(QWidget* root, const QString& matching, const QString& text);

    // The known-character names of the panel measurements: the base names, then "NEBENROLLE 16"…
    static QStringList characterNames(int count);

    // What a panel picture shows below its chips, measured against the panel ground.
    struct PanelProfile {
        double lastContentRow = -1;  // the lowest row (points from the top) deviating more than 6
        double deadSpace = 0;        // empty points below that row, above the 8-point padding
        QString profile;             // "<points above the chip area's edge>:<deviation>" × ≤ 6
    };
    static PanelProfile measurePanelProfile(const Bitmap& bitmap, const ColorSample& ground);

    static OffscreenKit& kit();

private:
    static bool renderToggleAndTabs(const QString& outputDir);
    static bool renderRows(const QString& outputDir);
    static bool renderBaselineProbe(const QString& outputDir);
    static void dumpDialogueGeometry(QWidget* view, const QString& label);

    static bool sceneTabRefreshScenario(const QString& outputDir);
    static bool sceneTabRefreshWithStagedEditScenario(const QString& outputDir);
    static bool inPlaceChangeKeepsStagedEditsScenario(const QString& outputDir);
    static bool reconciledReparseWithStagedEditScenario(const QString& outputDir);

    static bool sceneMergeTabBarScenario(const QString& outputDir);

    static bool characterPanelMeasurements(const QString& outputDir);
    static void measureSurfaceTokens();
    static void measureProductionGround(const QString& outputDir);
    static bool measurePanel(const QStringList& names, const QString& outputDir);

    static bool editorModeToggleScenarios(const QString& outputDir);
    static bool toggleAwayLandsStagedEditScenario(const QString& outputDir);
    static bool classicListEditReachesBlockEditorScenario(const QString& outputDir);
    static bool toggleAwayKeepsWorkOnConflictScenario(const QString& outputDir);
    static void setEditorMode(bool blockEditor);
};
