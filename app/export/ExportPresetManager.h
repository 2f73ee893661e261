#pragma once
// The one store of export presets: a list in stored order, kept in "export-presets.json" of the
// data folder (compact JSON array, written whole and atomically after every change). The file is
// read once, when the store is created; from then on the list in memory is the truth.
//
// A file that cannot be read as a whole (not JSON, not an array) gives an empty list; an entry
// that cannot be decoded is left out and the others load. Either is logged, and the file as it
// was is copied aside ("export-presets.unreadable-<time>.json" beside it) before the first write
// replaces it, so nothing the user saved is lost silently. Write failures are logged; the change
// stays in memory and the next successful write stores it. Main thread.
#include "export/ExportPreset.h"

#include <QList>
#include <QObject>
#include <QString>

class ExportPresetManager : public QObject {
    Q_OBJECT
public:
    // The store over "<data folder>/export-presets.json", created on first use.
    static ExportPresetManager& shared();
    static QString defaultPresetsFile();

    explicit ExportPresetManager(const QString& presetsFile, QObject* parent = nullptr);

    const QList<ExportPreset>& presets() const { return m_presets; }
    QString presetsFile() const { return m_presetsFile; }
    // The copy of a damaged file, once one was made.
    QString setAsideCopy() const { return m_setAsideCopy; }

    // Replaces the preset with the same id in place, or appends it; then writes the file.
    void save(const ExportPreset& preset);
    // Removes every preset with the preset's id; then writes the file (also when none matched).
    void remove(const ExportPreset& preset);

signals:
    void presetsChanged();

private:
    void load();
    void persist();

    QString m_presetsFile;
    QList<ExportPreset> m_presets;
    bool m_needsSetAside = false;
    QString m_setAsideCopy;
};
