#pragma once
// The state of one presentation of the keyword export sheet, apart from its widgets: the five
// export options (copied from the application defaults whenever the sheet appears), the presets
// menu and its actions, the clip scope with the chosen clip groups, the corrected-timeline
// loader and the run's flags and result text. The sheet's widgets read and change it; the
// export run (ExportRun) reads its options and scope and writes its result. Main thread.
#include "export/ExportPreset.h"
#include "export/ExportSheetFigures.h"
#include "model/ClipGroup.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

class AppState;
class ExportPresetManager;
class QLocale;

enum class ExportClipScope { allClips, selectedGroups };

class ExportSheetState : public QObject {
    Q_OBJECT
public:
    // One entry of the presets menu.
    struct MenuItem {
        enum class Kind { preset, divider, saveCurrent, update, remove, setAppDefault };
        Kind kind = Kind::divider;
        QString title;
        std::optional<QUuid> presetId;   // preset, update, remove
        bool destructive = false;
        bool operator==(const MenuItem&) const = default;
    };

    ExportSheetState(AppState& appState, ExportPresetManager& presets, QObject* parent = nullptr);

    AppState& appState() const { return m_appState; }
    ExportPresetManager& presetManager() const { return m_presets; }

    // Every appearance: the five options take the application defaults. The first one of a
    // presentation also takes the editor's clip groups and selects those already marked done.
    void appear(const QList<ClipGroup>& editorGroups);

    // ---- options ----
    bool includeZusatztitel() const { return m_includeZusatztitel; }
    bool includeActionCut() const { return m_includeActionCut; }
    bool markRejectedOutsideActionCut() const { return m_markRejectedOutsideActionCut; }
    int handleStartFrames() const { return m_handleStartFrames; }
    int handleEndFrames() const { return m_handleEndFrames; }
    void setIncludeZusatztitel(bool on);
    void setIncludeActionCut(bool on);
    void setMarkRejectedOutsideActionCut(bool on);
    // Handles are whole numbers of frames, never below 0 (a negative value becomes 0).
    void setHandleStartFrames(qint64 frames);
    void setHandleEndFrames(qint64 frames);
    // The "0f", "12f", "24f", "48f" buttons: both handles.
    void setBothHandles(int frames);
    // A handle field's text in the user's locale: a whole number ≥ 0, else nothing (the field
    // then keeps its previous value).
    static std::optional<int> parseHandle(const QString& text, const QLocale& locale);

    // ---- presets ----
    std::optional<QUuid> selectedPresetId() const { return m_selectedPresetId; }
    // The stored preset the menu names, if it is still stored.
    std::optional<ExportPreset> selectedPreset() const;
    // The selected preset's name, else "Presets".
    QString presetsMenuLabel() const;
    QList<MenuItem> presetMenuItems() const;
    void applyPreset(const ExportPreset& preset);
    // "Save Current as Preset…": no preset selected while the name alert is open.
    void beginSavePreset();
    // "Save" in the alert: a name empty after trimming stores nothing (false).
    bool savePreset(const QString& typedName);
    void updateSelectedPreset();
    void deleteSelectedPreset();
    // Writes the five options as the application defaults.
    void setCurrentAsAppDefault();

    // ---- scope ----
    ExportClipScope clipScope() const { return m_clipScope; }
    void setClipScope(ExportClipScope scope);
    const QList<ClipGroup>& cachedGroups() const { return m_cachedGroups; }
    const QSet<QString>& selectedGroupIDs() const { return m_selectedGroupIDs; }
    void setSelectedGroupIDs(const QSet<QString>& ids);
    // None for all clips; else the browser clip names of the chosen groups (maybe empty).
    ExportSheetFigures::Scope scopedClipNames() const;
    // "2 of 3 groups · 5 clips"; orange while no group is chosen.
    QString scopeCountText() const;
    bool scopeCountIsWarning() const { return m_selectedGroupIDs.isEmpty(); }
    // "" for all clips, else " (N selected clip groups only)".
    QString scopeNote() const;
    // The manifest's scope: none for all clips, else "selected groups (A, B)" (ids sorted).
    std::optional<QString> exportScopeText() const;

    // ---- figures ----
    ExportStats stats() const;
    int browserClipCount(int editorClipCount) const;
    bool exportIsUnavailable() const;

    // ---- run and corrected timeline ----
    bool isExporting() const { return m_isExporting; }
    void setIsExporting(bool on);
    const std::optional<QString>& exportResult() const { return m_exportResult; }
    void setExportResult(const std::optional<QString>& text);
    bool updatedXMLLoaded() const { return m_updatedXMLLoaded; }
    // Takes a corrected timeline exported from the editing application: a file our FCPXML reader
    // parses becomes the autosequence text; anything else leaves it and says why in the result
    // text. True when the timeline was taken.
    bool loadCorrectedTimeline(const QString& path);

signals:
    void changed();

private:
    void setOption(bool& field, bool value);

    AppState& m_appState;
    ExportPresetManager& m_presets;
    bool m_includeZusatztitel = true;
    bool m_includeActionCut = true;
    bool m_markRejectedOutsideActionCut = false;
    int m_handleStartFrames = 0;
    int m_handleEndFrames = 0;
    std::optional<QUuid> m_selectedPresetId;
    ExportClipScope m_clipScope = ExportClipScope::allClips;
    QList<ClipGroup> m_cachedGroups;
    QSet<QString> m_selectedGroupIDs;
    bool m_didSeedScope = false;
    bool m_isExporting = false;
    std::optional<QString> m_exportResult;
    bool m_updatedXMLLoaded = false;
};
