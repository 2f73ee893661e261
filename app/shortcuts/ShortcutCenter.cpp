/*
 * Keeps the live table of key bindings in memory, loads it from a compact JSON array file when it
 * is constructed, and writes it back through save after each rebind, reset or import. Loading
 * passes the file's bytes through readBindingsFile, keeps a backup of anything it had to skip,
 * then applies reassigningDeleteAtPlayheadDefault and mergingDefaults so every action ends up with
 * an entry. Rebinding, conflict search and key lookup all walk m_bindings, a map ordered by action
 * case. Import reads a separate, versioned JSON object document and validates all of it before the
 * live table is touched, then reports what it applied, filled and skipped.
 */
#include "shortcuts/ShortcutCenter.h"

#include "core/AppPaths.h"
#include "core/Log.h"
#include "core/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace {
const QString kComponent = QStringLiteral("ShortcutCenter");
// The settings key for the schema marker. load raises it to kDefaultsSchemaVersion whenever the
// stored value is 11 or less, and an unset key reads as 0.
const QString kSchemaKey = QStringLiteral("shortcuts.defaultsSchemaVersion");

// readable is true only when at least one pair decoded. skipped can be non-empty either way, and
// any entry in it makes load keep a backup of the file.
struct ReadResult {
    ShortcutCenter::Bindings table;
    QStringList skipped;  // what could not be read, for the log
    bool readable = false;
};

// Reads what can be read of a bindings file: every complete pair of a known identifier and a
// well-formed shortcut; when an identifier occurs twice, its last pair wins.
ReadResult readBindingsFile(const QByteArray& bytes)
{
    ReadResult result;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        result.skipped.append(error.error != QJsonParseError::NoError ? error.errorString()
                                                                      : QStringLiteral("not a JSON array"));
        return result;
    }
    const QJsonArray array = document.array();
    // An odd count still reads every full pair: with 5 elements, pairs 0–1 and 2–3 are read, and
    // the loop bound i + 1 < size leaves element 4 out.
    if (array.size() % 2 != 0)
        result.skipped.append(QStringLiteral("a trailing element without its pair"));
    for (qsizetype i = 0; i + 1 < array.size(); i += 2) {
        const QString id = array.at(i).toString();
        const std::optional<ShortcutAction> action = ShortcutActions::fromRawValue(id);
        // A non-string identifier and an unknown one are both skipped. Only that pair is lost, and
        // reading goes on with the next pair.
        if (!array.at(i).isString() || !action) {
            result.skipped.append(QStringLiteral("unknown action \"%1\"").arg(id));
            continue;
        }
        try {
            // insert replaces any earlier entry for the same action, which is why the last pair
            // for an identifier wins.
            result.table.insert(*action, Shortcut::fromJson(array.at(i + 1)));
        } catch (const std::exception& failure) {
            result.skipped.append(QStringLiteral("%1: %2").arg(id, QString::fromUtf8(failure.what())));
        }
    }
    result.readable = !result.table.isEmpty();
    return result;
}

// Copies a file that is about to be replaced or that this version cannot fully read beside
// itself, once per distinct content.
void keepBackup(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + QStringLiteral(".unreadable-");
    // If an earlier backup holds identical bytes, the function returns at once, so repeated loads
    // of the same broken file add no further copies.
    for (const QString& name : folder.entryList({ prefix + QLatin1Char('*') }, QDir::Files)) {
        QFile existing(folder.filePath(name));
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
            return;
    }
    // The UTC timestamp goes down to milliseconds. NewOnly refuses to overwrite a file that
    // already has that name, and that case is logged as a warning.
    const QString backup =
        folder.filePath(prefix + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    QFile file(backup);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(bytes) == bytes.size())
        klog(kComponent, QStringLiteral("Kept a copy of the bindings file at %1").arg(backup));
    else
        klogWarning(kComponent, QStringLiteral("Could not keep a copy of the bindings file at %1").arg(backup));
}

bool isWholeNumber(const QJsonValue& value)
{
    // Accepts 1 and 1.0 but rejects 1.5, the string "1" and a missing key, which yields an
    // undefined value.
    return value.isDouble() && value.toDouble() == std::floor(value.toDouble());
}
}

// ---- errors ----

ShortcutCenter::ImportError::ImportError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
{
}

ShortcutCenter::ImportError ShortcutCenter::ImportError::unreadable(const QString& detail)
{
    return ImportError(Kind::unreadable,
                       QStringLiteral("This is not a Kestrune Pro keyboard-shortcut file. (%1)").arg(detail));
}

ShortcutCenter::ImportError ShortcutCenter::ImportError::unsupportedFormatVersion(qint64 version)
{
    return ImportError(Kind::unsupportedFormatVersion,
                       QStringLiteral("This file uses shortcut format version %1; this version of Kestrune Pro reads "
                                      "format %2. Export it again from the app that wrote it.")
                           .arg(version)
                           .arg(kFormatVersion));
}

ShortcutCenter::ImportError ShortcutCenter::ImportError::noRecognisedActions()
{
    return ImportError(Kind::noRecognisedActions,
                       QStringLiteral("The file is readable but contains no shortcut this version of Kestrune Pro "
                                      "knows. Nothing was changed."));
}

// ---- registry ----

ShortcutCenter& ShortcutCenter::shared()
{
    // Created on the first call and never deleted, so the registry lives until the process ends.
    // The language runs the static initialisation only once, even with concurrent first calls.
    static ShortcutCenter* center = new ShortcutCenter(defaultBindingsFile(), UserDefaults::shared());
    return *center;
}

QString ShortcutCenter::defaultBindingsFile()
{
    return QDir(AppPaths::dataFolder()).filePath(QStringLiteral("keyboard-bindings.json"));
}

ShortcutCenter::ShortcutCenter(const QString& bindingsFile, UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_bindingsFile(bindingsFile)
    , m_defaults(&defaults)
{
    // Loading in the constructor means bindings() is already filled before any caller can reach
    // the object.
    load();
}

void ShortcutCenter::load()
{
    // Read before the file is touched, though it only decides whether the marker is updated at the
    // end.
    const qint64 marker = m_defaults->integer(kSchemaKey, 0);
    QFile file(m_bindingsFile);
    bool saveNow = false;
    // A missing file starts from the defaults and is written at once.
    if (!file.exists()) {
        m_bindings = ShortcutActions::defaultBindings();
        saveNow = true;
    } else if (!file.open(QIODevice::ReadOnly)) {
        // Unreadable (permissions): use the defaults for this run and leave the file alone.
        klogWarning(kComponent, QStringLiteral("Cannot read %1: %2; using the defaults")
                                    .arg(m_bindingsFile, file.errorString()));
        m_bindings = ShortcutActions::defaultBindings();
    } else {
        const QByteArray bytes = file.readAll();
        file.close();
        const ReadResult read = readBindingsFile(bytes);
        // A file read only in part is copied aside before any later save can overwrite it. Its
        // readable part is still used.
        if (!read.skipped.isEmpty()) {
            keepBackup(m_bindingsFile, bytes);
            klogWarning(kComponent, QStringLiteral("Skipped in %1: %2")
                                        .arg(m_bindingsFile, read.skipped.join(QStringLiteral("; "))));
        }
        // Readable bindings are taken as merged but not saved here, so the file changes only on
        // the next save. A file with no usable pair falls back to the defaults and is rewritten,
        // after the backup above.
        if (read.readable) {
            m_bindings = mergingDefaults(reassigningDeleteAtPlayheadDefault(read.table));
        } else {
            m_bindings = ShortcutActions::defaultBindings();
            saveNow = true;
        }
    }
    if (marker <= 11)
        m_defaults->set(kSchemaKey, kDefaultsSchemaVersion);
    if (saveNow) {
        // A failed save is only logged; the in-memory table still holds the bindings.
        if (const auto error = save())
            klogWarning(kComponent, *error);
    }
}

void ShortcutCenter::setBindings(const Bindings& bindings)
{
    m_bindings = bindings;
    emit bindingsChanged();
}

Shortcut ShortcutCenter::binding(ShortcutAction action) const
{
    return m_bindings.value(action, Shortcut::unbound());
}

std::optional<QString> ShortcutCenter::setBinding(const Shortcut& shortcut, ShortcutAction action)
{
    // An unbound shortcut takes nothing from other actions. A bound one first unbinds every other
    // action holding the same key and modifiers, so no two actions are left sharing it.
    if (!shortcut.isUnbound()) {
        for (ShortcutAction other : conflicts(shortcut, action))
            m_bindings.insert(other, Shortcut::unbound());
    }
    // Any unbound value is stored in the single form Shortcut::unbound().
    m_bindings.insert(action, shortcut.isUnbound() ? Shortcut::unbound() : shortcut);
    emit bindingsChanged();
    // The signal fires before saving, so the live table keeps the change even when save returns an
    // error.
    return save();
}

QList<ShortcutAction> ShortcutCenter::conflicts(const Shortcut& shortcut, std::optional<ShortcutAction> excluding) const
{
    QList<ShortcutAction> result;
    if (shortcut.isUnbound())
        return result;
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
        if (excluding && it.key() == *excluding)
            continue;
        // Matches on key and modifiers only, and entries that are themselves unbound never count.
        if (!it->isUnbound() && it->key == shortcut.key && it->modifiers == shortcut.modifiers)
            result.append(it.key());
    }
    return result;
}

std::optional<ShortcutAction> ShortcutCenter::action(const QString& key, Shortcut::ModifierSet modifiers) const
{
    // An empty key matches nothing.
    if (key.isEmpty())
        return std::nullopt;
    // QMap iterates in ascending enum order, so when two actions share a combination, the earlier
    // case wins.
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
        if (it->key == key && it->modifiers == modifiers)
            return it.key();
    }
    return std::nullopt;
}

std::optional<QString> ShortcutCenter::resetToDefaults()
{
    // Emits bindingsChanged before writing, so a failed save still leaves the defaults live.
    setBindings(ShortcutActions::defaultBindings());
    return save();
}

ShortcutCenter::Bindings ShortcutCenter::reassigningDeleteAtPlayheadDefault(Bindings table)
{
    const Shortcut optionDelete(QStringLiteral("delete"), Shortcut::ModifierSet::option);
    const auto title = table.constFind(ShortcutAction::deleteTitleAtPlayheadExtendingPrevious);
    // Only a table where the title action holds option-delete and the keyword action has no entry
    // at all changes; even an unbound keyword entry blocks it.
    if (title == table.cend() || *title != optionDelete
        || table.contains(ShortcutAction::deleteKeywordAtPlayheadExtendingPrevious))
        return table;
    // The keyword action takes option-delete and the title action gets its current default. For
    // example, {title: option-delete} becomes {keyword: option-delete, title: its default}.
    table.insert(ShortcutAction::deleteKeywordAtPlayheadExtendingPrevious, optionDelete);
    table.insert(ShortcutAction::deleteTitleAtPlayheadExtendingPrevious,
                 ShortcutActions::defaultBindings().value(ShortcutAction::deleteTitleAtPlayheadExtendingPrevious));
    return table;
}

ShortcutCenter::Bindings ShortcutCenter::mergingDefaults(Bindings table)
{
    // Each missing action gets its default unless an entry already in the table holds that
    // shortcut. Entries filled earlier in this loop count too. If another action is bound to the
    // missing action's default, the missing one becomes unbound, so merging never creates a
    // conflict.
    for (ShortcutAction action : ShortcutActions::allCases()) {
        if (table.contains(action))
            continue;
        const Shortcut fallback = ShortcutActions::defaultBindings().value(action);
        const bool taken = std::any_of(table.cbegin(), table.cend(),
                                       [&](const Shortcut& held) { return !held.isUnbound() && held == fallback; });
        table.insert(action, taken ? Shortcut::unbound() : fallback);
    }
    return table;
}

QByteArray ShortcutCenter::encodeBindingsFile(const Bindings& table)
{
    QJsonArray array;
    // Writes identifier and shortcut alternately, in enum order; this is the layout
    // readBindingsFile expects.
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        array.append(ShortcutActions::rawValue(it.key()));
        array.append(it->toJson());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QString> ShortcutCenter::save()
{
    const QString folder = QFileInfo(m_bindingsFile).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Could not create the folder %1 for the key bindings").arg(folder);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the previous file in place.
    QSaveFile file(m_bindingsFile);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Could not save the key bindings to %1: %2").arg(m_bindingsFile, file.errorString());
    file.write(encodeBindingsFile(m_bindings));
    if (!file.commit())
        return QStringLiteral("Could not save the key bindings to %1: %2").arg(m_bindingsFile, file.errorString());
    return std::nullopt;
}

QByteArray ShortcutCenter::exportedData() const
{
    QJsonObject bindings;
    // QJsonObject keeps its keys sorted, so bindings appear ordered by identifier.
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it)
        bindings.insert(ShortcutActions::rawValue(it.key()), it->toJson());
    const QJsonObject envelope {
        { QStringLiteral("formatVersion"), kFormatVersion },
        { QStringLiteral("app"), QStringLiteral("Kestrune Pro") },
        { QStringLiteral("exportedAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate) },
        { QStringLiteral("bindings"), bindings },
    };
    return QJsonDocument(envelope).toJson(QJsonDocument::Indented);
}

ShortcutCenter::ImportSummary ShortcutCenter::importBindings(const QByteArray& data)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    // Every check up to the setBindings call below can throw before the live table is touched, so
    // an ImportError leaves both the bindings and the file as they were.
    if (parseError.error != QJsonParseError::NoError)
        throw ImportError::unreadable(parseError.errorString());
    if (!document.isObject())
        throw ImportError::unreadable(QStringLiteral("the document is not a JSON object"));
    const QJsonObject envelope = document.object();
    const QJsonValue version = envelope.value(QStringLiteral("formatVersion"));
    if (!isWholeNumber(version))
        throw ImportError::unreadable(QStringLiteral("\"formatVersion\" is missing or not an integer"));
    // The envelope's shape is checked before its version, so a malformed file of any version is
    // reported as unreadable rather than as an unsupported version.
    for (const char* key : { "app", "exportedAt" }) {
        if (!envelope.value(QLatin1String(key)).isString())
            throw ImportError::unreadable(QStringLiteral("\"%1\" is missing or not a string").arg(QLatin1String(key)));
    }
    const QJsonValue bindingsValue = envelope.value(QStringLiteral("bindings"));
    if (!bindingsValue.isObject())
        throw ImportError::unreadable(QStringLiteral("\"bindings\" is missing or not an object"));
    if (version.toInteger() != kFormatVersion)
        throw ImportError::unsupportedFormatVersion(version.toInteger());
    const QJsonObject bindings = bindingsValue.toObject();
    QMap<QString, Shortcut> decoded;
    // All shortcuts are decoded before identifiers are looked up, so one malformed shortcut fails
    // the whole import even under an unknown identifier.
    for (auto it = bindings.constBegin(); it != bindings.constEnd(); ++it) {
        try {
            decoded.insert(it.key(), Shortcut::fromJson(it.value()));
        } catch (const std::exception& failure) {
            throw ImportError::unreadable(QStringLiteral("\"%1\": %2").arg(it.key(), QString::fromUtf8(failure.what())));
        }
    }
    Bindings imported;
    ImportSummary summary;
    // Unknown identifiers are only recorded. At least one known identifier must remain, or the
    // import stops with noRecognisedActions.
    for (auto it = decoded.cbegin(); it != decoded.cend(); ++it) {
        if (const auto action = ShortcutActions::fromRawValue(it.key()))
            imported.insert(*action, *it);
        else
            summary.skippedActionIds.append(it.key());
    }
    if (imported.isEmpty())
        throw ImportError::noRecognisedActions();
    const Bindings reassigned = reassigningDeleteAtPlayheadDefault(imported);
    const Bindings merged = mergingDefaults(reassigned);
    // The actions added by mergingDefaults are those absent from the reassigned table, whether
    // they got their default or were left unbound because it was taken.
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        if (!reassigned.contains(it.key()))
            summary.filledFromDefaults.append(it.key());
    }
    std::sort(summary.filledFromDefaults.begin(), summary.filledFromDefaults.end(),
              [](ShortcutAction a, ShortcutAction b) { return ShortcutActions::rawValue(a) < ShortcutActions::rawValue(b); });
    summary.skippedActionIds.sort();
    // Counts the table after reassignment. A file that binds only the title action to
    // option-delete gives 2: the title action plus the keyword action it hands the key to.
    summary.appliedCount = static_cast<int>(reassigned.size());
    setBindings(merged);
    // The new table is already live when saving starts, so a save failure goes into the summary
    // instead of being thrown.
    summary.saveError = save();
    return summary;
}
