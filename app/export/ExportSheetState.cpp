/*
 * Holds the export sheet's options, its preset selection, its clip scope and the run's result, and
 * emits changed after each change. appear copies the application defaults into the options on
 * every call, but it seeds the group list and the selection only once per object. Preset actions
 * go through ExportPresetManager, and that manager's presetsChanged is forwarded as changed.
 * Figures and availability are computed on demand by ExportSheetFigures from this state plus
 * AppState, so nothing is cached between calls.
 */
#include "export/ExportSheetState.h"

#include "export/ExportPresetManager.h"
#include "fcpxml/FCPXMLDocument.h"
#include "model/AppState.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <limits>

ExportSheetState::ExportSheetState(AppState& appState, ExportPresetManager& presets, QObject* parent)
    : QObject(parent)
    , m_appState(appState)
    , m_presets(presets)
{
    // Forwarding keeps the presets menu current when presets change elsewhere.
    connect(&m_presets, &ExportPresetManager::presetsChanged, this, &ExportSheetState::changed);
}

void ExportSheetState::appear(const QList<ClipGroup>& editorGroups)
{
    m_includeZusatztitel = m_appState.includeZusatztitelDefault();
    m_includeActionCut = m_appState.includeActionCutDefault();
    m_markRejectedOutsideActionCut = m_appState.markRejectedOutsideActionCutDefault();
    // A stored default below zero is raised to 0 here, matching the handle setters.
    m_handleStartFrames = std::max(0, m_appState.keywordHandleStartFramesDefault());
    m_handleEndFrames = std::max(0, m_appState.keywordHandleEndFramesDefault());
    // This class never clears the flag, so later appearances keep the group list and the choice
    // from the first one.
    if (!m_didSeedScope) {
        m_didSeedScope = true;
        m_cachedGroups = editorGroups;
        m_selectedGroupIDs.clear();
        for (const ClipGroup& group : m_cachedGroups) {
            // Groups already in the application's completed set start out selected.
            if (m_appState.completedClipGroups().contains(group.id))
                m_selectedGroupIDs.insert(group.id);
        }
    }
    emit changed();
}

void ExportSheetState::setOption(bool& field, bool value)
{
    // changed is emitted even when the value did not change.
    field = value;
    emit changed();
}

void ExportSheetState::setIncludeZusatztitel(bool on)
{
    setOption(m_includeZusatztitel, on);
}

void ExportSheetState::setIncludeActionCut(bool on)
{
    setOption(m_includeActionCut, on);
}

void ExportSheetState::setMarkRejectedOutsideActionCut(bool on)
{
    setOption(m_markRejectedOutsideActionCut, on);
}

namespace {
int clampedHandle(qint64 frames)
{
    // The value is clamped before narrowing: -5 gives 0 and 5000000000 gives 2147483647, so the
    // cast never wraps.
    return int(std::clamp<qint64>(frames, 0, std::numeric_limits<int>::max()));
}
}

void ExportSheetState::setHandleStartFrames(qint64 frames)
{
    m_handleStartFrames = clampedHandle(frames);
    emit changed();
}

void ExportSheetState::setHandleEndFrames(qint64 frames)
{
    m_handleEndFrames = clampedHandle(frames);
    emit changed();
}

void ExportSheetState::setBothHandles(int frames)
{
    m_handleStartFrames = clampedHandle(frames);
    m_handleEndFrames = clampedHandle(frames);
    emit changed();
}

std::optional<int> ExportSheetState::parseHandle(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The text is read the way the given locale writes numbers. "12" gives 12, while "-3" and
    // "abc" give nothing.
    const int value = locale.toInt(trimmed, &ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

std::optional<ExportPreset> ExportSheetState::selectedPreset() const
{
    // The search is linear by id. If the selected preset was deleted elsewhere, the result is
    // nothing and the menu label reads "Presets".
    if (!m_selectedPresetId)
        return std::nullopt;
    for (const ExportPreset& preset : m_presets.presets()) {
        if (preset.id == *m_selectedPresetId)
            return preset;
    }
    return std::nullopt;
}

QString ExportSheetState::presetsMenuLabel() const
{
    const auto preset = selectedPreset();
    return preset ? preset->name : QStringLiteral("Presets");
}

QList<ExportSheetState::MenuItem> ExportSheetState::presetMenuItems() const
{
    using Kind = MenuItem::Kind;
    // The order is: stored presets, a divider only if any exist, Save Current, then Update and
    // Delete only with a selected preset, a divider, and Set App Default. Two presets with one
    // selected give 8 items; no presets and none selected give 3.
    QList<MenuItem> items;
    for (const ExportPreset& preset : m_presets.presets())
        items.append({ Kind::preset, preset.name, preset.id, false });
    if (!m_presets.presets().isEmpty())
        items.append({ Kind::divider, {}, std::nullopt, false });
    items.append({ Kind::saveCurrent, QStringLiteral("Save Current as Preset\u2026"), std::nullopt, false });
    if (const auto preset = selectedPreset()) {
        items.append({ Kind::update, QStringLiteral("Update \"%1\"").arg(preset->name), preset->id, false });
        // Only Delete is marked destructive.
        items.append({ Kind::remove, QStringLiteral("Delete \"%1\"").arg(preset->name), preset->id, true });
    }
    items.append({ Kind::divider, {}, std::nullopt, false });
    items.append({ Kind::setAppDefault, QStringLiteral("Set Current as App Default"), std::nullopt, false });
    return items;
}

void ExportSheetState::applyPreset(const ExportPreset& preset)
{
    m_selectedPresetId = preset.id;
    m_includeZusatztitel = preset.includeZusatztitel;
    m_includeActionCut = preset.includeActionCut;
    m_handleStartFrames = clampedHandle(preset.handleStartFrames);
    m_handleEndFrames = clampedHandle(preset.handleEndFrames);
    // A preset stored without this option applies it as off.
    m_markRejectedOutsideActionCut = preset.markRejectedOutsideActionCut.value_or(false);
    emit changed();
}

void ExportSheetState::beginSavePreset()
{
    // With the selection cleared while the name alert is open, the menu shows no Update or Delete.
    m_selectedPresetId.reset();
    emit changed();
}

bool ExportSheetState::savePreset(const QString& typedName)
{
    const QString name = typedName.trimmed();
    if (name.isEmpty())
        return false;
    // Each save gets a fresh id and the trimmed name, so "  Cut " is stored as "Cut".
    ExportPreset preset { QUuid::createUuid(), name, m_includeZusatztitel, m_includeActionCut,
                          m_handleStartFrames, m_handleEndFrames, m_markRejectedOutsideActionCut };
    m_presets.save(preset);
    m_selectedPresetId = preset.id;
    emit changed();
    return true;
}

void ExportSheetState::updateSelectedPreset()
{
    const auto selected = selectedPreset();
    if (!selected)
        return;
    // The stored id and name are kept; only the five options take the sheet's current values.
    m_presets.save(ExportPreset { selected->id, selected->name, m_includeZusatztitel, m_includeActionCut,
                                  m_handleStartFrames, m_handleEndFrames, m_markRejectedOutsideActionCut });
    emit changed();
}

void ExportSheetState::deleteSelectedPreset()
{
    if (const auto selected = selectedPreset())
        m_presets.remove(*selected);
    // The selection is cleared even when the preset was already gone.
    m_selectedPresetId.reset();
    emit changed();
}

void ExportSheetState::setCurrentAsAppDefault()
{
    // Only AppState changes here. The sheet's fields stay as they are, and no changed signal is
    // emitted.
    m_appState.setIncludeZusatztitelDefault(m_includeZusatztitel);
    m_appState.setIncludeActionCutDefault(m_includeActionCut);
    m_appState.setMarkRejectedOutsideActionCutDefault(m_markRejectedOutsideActionCut);
    m_appState.setKeywordHandleStartFramesDefault(m_handleStartFrames);
    m_appState.setKeywordHandleEndFramesDefault(m_handleEndFrames);
}

void ExportSheetState::setClipScope(ExportClipScope scope)
{
    m_clipScope = scope;
    emit changed();
}

void ExportSheetState::setSelectedGroupIDs(const QSet<QString>& ids)
{
    m_selectedGroupIDs = ids;
    emit changed();
}

ExportSheetFigures::Scope ExportSheetState::scopedClipNames() const
{
    if (m_clipScope == ExportClipScope::allClips)
        return std::nullopt;
    return ClipGroup::browserClipNamesIn(m_cachedGroups, m_selectedGroupIDs);
}

QString ExportSheetState::scopeCountText() const
{
    // In all-clips mode the clip figure reads 0 while the group counts still show, as in "1 of 3
    // groups · 0 clips".
    const auto names = scopedClipNames();
    return QStringLiteral("%1 of %2 groups \u00B7 %3 clips")
        .arg(m_selectedGroupIDs.size())
        .arg(m_cachedGroups.size())
        .arg(names ? names->size() : 0);
}

QString ExportSheetState::scopeNote() const
{
    if (m_clipScope == ExportClipScope::allClips)
        return QString();
    // The leading space lets the note follow a clip count directly, as in "for 4 clips (2 selected
    // clip groups only)".
    return QStringLiteral(" (%1 selected clip groups only)").arg(m_selectedGroupIDs.size());
}

std::optional<QString> ExportSheetState::exportScopeText() const
{
    if (m_clipScope == ExportClipScope::allClips)
        return std::nullopt;
    QStringList ids(m_selectedGroupIDs.cbegin(), m_selectedGroupIDs.cend());
    // Sorting makes the text independent of the set's iteration order: ids {b, a} give "selected
    // groups (a, b)".
    ids.sort();
    return QStringLiteral("selected groups (%1)").arg(ids.join(QStringLiteral(", ")));
}

ExportStats ExportSheetState::stats() const
{
    return ExportSheetFigures::computeExportStats(m_appState.timelineEdits(), scopedClipNames(), m_includeZusatztitel,
                                                  m_includeActionCut);
}

int ExportSheetState::browserClipCount(int editorClipCount) const
{
    return ExportSheetFigures::countBrowserClips(m_appState.cachedSourceEventXML(), scopedClipNames(), editorClipCount);
}

bool ExportSheetState::exportIsUnavailable() const
{
    // The mode comes from AppState. Event-direct mode needs a result; otherwise the autosequence
    // text must be non-empty.
    ExportSheetFigures::Availability state;
    state.isExporting = m_isExporting;
    state.isEventDirectMode = m_appState.isEventDirectMode();
    state.hasEventDirectResult = m_appState.eventDirectResult().has_value();
    state.autoSequenceIsEmpty = m_appState.autoSequenceXML().isEmpty();
    state.selectedGroupsScope = m_clipScope == ExportClipScope::selectedGroups;
    state.noGroupSelected = m_selectedGroupIDs.isEmpty();
    return ExportSheetFigures::exportIsUnavailable(state);
}

void ExportSheetState::setIsExporting(bool on)
{
    m_isExporting = on;
    emit changed();
}

void ExportSheetState::setExportResult(const std::optional<QString>& text)
{
    m_exportResult = text;
    emit changed();
}

bool ExportSheetState::loadCorrectedTimeline(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setExportResult(QStringLiteral("Error: Could not read %1: %2").arg(name, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The parsed document is thrown away. Parsing only checks the bytes before anything is
    // replaced, so a failure leaves the autosequence as it was.
    try {
        (void)FCPXMLDocument::fromData(bytes, QStringLiteral("Corrected timeline"));
    } catch (const std::exception& failure) {
        setExportResult(QStringLiteral("Error: %1 is not an FCPXML timeline (%2). The corrected timeline was not changed.")
                            .arg(name, QString::fromUtf8(failure.what())));
        return false;
    }
    // The file's bytes, decoded as UTF-8, become the autosequence text as they are, not a
    // re-written copy.
    m_appState.setAutoSequenceXML(QString::fromUtf8(bytes));
    // Once set, this flag stays true for the life of this object.
    m_updatedXMLLoaded = true;
    emit changed();
    return true;
}
