/*
 * Keeps the export presets in memory and mirrors every change to one JSON file. The constructor
 * loads the file once. save and remove edit the list, then persist rewrites the whole file and
 * presetsChanged fires. When load found anything unreadable it sets m_needsSetAside, which makes
 * the next persist copy the old file aside first.
 */
#include "export/ExportPresetManager.h"

#include "core/AppPaths.h"
#include "core/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

ExportPresetManager& ExportPresetManager::shared()
{
    // Allocated once and never deleted, so the reference stays valid through application shutdown.
    static ExportPresetManager* instance = new ExportPresetManager(defaultPresetsFile());
    return *instance;
}

QString ExportPresetManager::defaultPresetsFile()
{
    return QDir(AppPaths::dataFolder()).filePath(QStringLiteral("export-presets.json"));
}

ExportPresetManager::ExportPresetManager(const QString& presetsFile, QObject* parent)
    : QObject(parent)
    , m_presetsFile(presetsFile)
{
    load();
}

void ExportPresetManager::load()
{
    QFile file(m_presetsFile);
    // A missing file is the normal first run: the list stays empty and nothing needs setting
    // aside.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        klogLine(QStringLiteral("[ExportPresets] Could not read %1: %2").arg(m_presetsFile, file.errorString()),
                 LogLevel::Warning);
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        klogLine(QStringLiteral("[ExportPresets] %1 is not a list of presets (%2); starting with none")
                     .arg(m_presetsFile,
                          error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an array")),
                 LogLevel::Warning);
        // The file is kept as it was until the next write, which copies it aside first.
        m_needsSetAside = true;
        return;
    }
    const QJsonArray entries = document.array();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Each entry is decoded on its own, so one bad entry costs only itself; its position is
        // logged one-based.
        try {
            m_presets.append(ExportPreset::fromJson(entries.at(i)));
        } catch (const std::exception& failure) {
            klogLine(QStringLiteral("[ExportPresets] Skipped entry %1 of %2: %3")
                         .arg(i + 1)
                         .arg(m_presetsFile, QString::fromUtf8(failure.what())),
                     LogLevel::Warning);
            m_needsSetAside = true;
        }
    }
}

void ExportPresetManager::save(const ExportPreset& preset)
{
    bool replaced = false;
    for (ExportPreset& stored : m_presets) {
        // Only the first preset with the matching id is replaced.
        if (stored.id == preset.id) {
            stored = preset;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_presets.append(preset);
    persist();
    emit presetsChanged();
}

void ExportPresetManager::remove(const ExportPreset& preset)
{
    m_presets.removeIf([&](const ExportPreset& stored) { return stored.id == preset.id; });
    persist();
    emit presetsChanged();
}

void ExportPresetManager::persist()
{
    const QFileInfo info(m_presetsFile);
    QDir().mkpath(info.absolutePath());
    // The copy must succeed before the file is overwritten. On failure the flag stays set and
    // nothing is written, so the next change tries again while the edits stay in memory.
    if (m_needsSetAside) {
        const QString copy = info.absoluteDir().filePath(
            QStringLiteral("export-presets.unreadable-%1.json")
                .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))));
        if (!QFile::copy(m_presetsFile, copy)) {
            klogLine(QStringLiteral("[ExportPresets] Could not copy %1 aside; not overwriting it").arg(m_presetsFile),
                     LogLevel::Warning);
            return;
        }
        klogLine(QStringLiteral("[ExportPresets] Kept the damaged presets file as %1").arg(copy));
        m_setAsideCopy = copy;
        m_needsSetAside = false;
    }
    QJsonArray array;
    for (const ExportPreset& preset : m_presets)
        array.append(preset.toJson());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous file intact.
    QSaveFile file(m_presetsFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(array).toJson(QJsonDocument::Compact)) < 0
        || !file.commit()) {
        klogLine(QStringLiteral("[ExportPresets] Could not write %1: %2").arg(m_presetsFile, file.errorString()),
                 LogLevel::Warning);
    }
}
