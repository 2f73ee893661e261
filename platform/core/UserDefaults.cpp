/*
 * Keeps typed settings as one QJsonObject mirrored from a JSON file, guarded by one mutex. Every
 * public getter locks, calls ensureCurrentLocked() to load the file when nothing is loaded yet or
 * the followed path has moved, and then reads the in-memory object. The typed getters go through
 * value() and fall back to nullopt or the default on a type mismatch. Every setter funnels into
 * set(key, QJsonValue), which stores the value and rewrites the whole file under the lock, then
 * emits changed() after releasing it. The cache members are mutable so that const getters can load
 * lazily.
 */
#include "core/UserDefaults.h"

#include "core/AppPaths.h"
#include "core/JsonEncoding.h"
#include "core/Log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <cmath>

namespace {
// An integral JSON number that fits 64 bits.
std::optional<qint64> integerOf(const QJsonValue& value)
{
    // Only JSON numbers qualify; a bool or a numeric string such as "3" gives nullopt.
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // Rejects NaN, infinities, fractions and anything outside the qint64 range: 3.0 gives 3, while
    // 3.5 and 1e19 give nullopt. The upper bound is exclusive because 2^63 itself does not fit.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        return std::nullopt;
    // toInteger() keeps the exact value of numbers stored as integers.
    return value.toInteger(static_cast<qint64>(d));
}
}

UserDefaults& UserDefaults::shared()
{
    // Default-constructed with an empty path, so the shared store follows
    // AppPaths::settingsFile(). The function-local static is initialised once, even under
    // concurrent first calls.
    static UserDefaults instance;
    return instance;
}

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_explicitPath(filePath)
{
}

QString UserDefaults::filePath() const
{
    QMutexLocker lock(&m_mutex);
    // Reports the path the next access will use, which can differ from the file loaded so far
    // until that access happens.
    return m_explicitPath.isEmpty() ? AppPaths::settingsFile() : m_explicitPath;
}

void UserDefaults::reload()
{
    QMutexLocker lock(&m_mutex);
    // Clearing m_loaded forces a read even when the path has not changed.
    m_loaded = false;
    ensureCurrentLocked();
}

void UserDefaults::ensureCurrentLocked() const
{
    const QString path = m_explicitPath.isEmpty() ? AppPaths::settingsFile() : m_explicitPath;
    // A store that follows AppPaths::settingsFile() re-reads whenever that path changes, dropping
    // the values of the old file.
    if (m_loaded && path == m_loadedPath)
        return;
    m_loadedPath = path;
    loadLocked();
}

void UserDefaults::loadLocked() const
{
    // Marked loaded before reading, so a missing, unreadable or corrupt file is not retried on
    // every access; the store then starts empty.
    m_loaded = true;
    m_values = QJsonObject();
    m_lastError.clear();
    QFile file(m_loadedPath);
    // A missing file is the normal first-run case: empty values and no error.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = QStringLiteral("Cannot read settings file %1: %2").arg(m_loadedPath, file.errorString());
        klogWarning(QStringLiteral("UserDefaults"), m_lastError);
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // A whitespace-only file also reads as empty, without an error.
    if (bytes.trimmed().isEmpty())
        return;
    QString error;
    const auto object = JsonEncoding::decodeObject(bytes, &error);
    if (!object) {
        // Keep the unreadable file aside so the next write does not lose it.
        const QString backup = m_loadedPath + QStringLiteral(".unreadable-")
                               + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // The copy carries a UTC timestamp suffix. The original stays in place and is overwritten
        // by the next successful set().
        QFile::copy(m_loadedPath, backup);
        m_lastError = QStringLiteral("Settings file %1 is not readable (%2); kept a copy at %3")
                          .arg(m_loadedPath, error, backup);
        klogWarning(QStringLiteral("UserDefaults"), m_lastError);
        return;
    }
    m_values = *object;
}

bool UserDefaults::storeLocked(const QString& key, const QJsonValue& value)
{
    // Loads first, so a write never replaces a file that has not been read.
    ensureCurrentLocked();
    // Null and Undefined both mean removal, so set(key, QJsonValue()) and remove(key) behave
    // alike. Removing an absent key writes nothing.
    const bool remove = value.isNull() || value.isUndefined();
    if (remove) {
        if (!m_values.contains(key))
            return false;
        m_values.remove(key);
    } else {
        const auto existing = m_values.constFind(key);
        // Storing an equal value skips both the write and the signal.
        if (existing != m_values.constEnd() && *existing == value)
            return false;
        m_values.insert(key, value);
    }
    QString error;
    // The whole object is rewritten on each change.
    if (!JsonEncoding::writeFileAtomically(m_loadedPath, JsonEncoding::encode(m_values), &error)) {
        m_lastError = QStringLiteral("Cannot write settings file %1: %2").arg(m_loadedPath, error);
        klogWarning(QStringLiteral("UserDefaults"), m_lastError);
    } else {
        m_lastError.clear();
    }
    // Returns true whenever the in-memory value changed, even when the write failed. So changed()
    // still fires, and the value stays readable until the next load.
    return true;
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    ensureCurrentLocked();
    return m_values.contains(key);
}

QStringList UserDefaults::keys() const
{
    QMutexLocker lock(&m_mutex);
    ensureCurrentLocked();
    return m_values.keys();
}

QJsonValue UserDefaults::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    ensureCurrentLocked();
    const auto it = m_values.constFind(key);
    // Absent keys read as Undefined. A null can only come from the file itself, since set()
    // removes on null.
    return it == m_values.constEnd() ? QJsonValue(QJsonValue::Undefined) : *it;
}

std::optional<bool> UserDefaults::optionalBool(const QString& key) const
{
    const QJsonValue v = value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<qint64> UserDefaults::optionalInteger(const QString& key) const
{
    return integerOf(value(key));
}

std::optional<double> UserDefaults::optionalDouble(const QString& key) const
{
    const QJsonValue v = value(key);
    // isDouble() is true for every JSON number, so an integer stored value also reads as a double.
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

std::optional<QString> UserDefaults::optionalString(const QString& key) const
{
    const QJsonValue v = value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

bool UserDefaults::boolValue(const QString& key, bool defaultValue) const
{
    return optionalBool(key).value_or(defaultValue);
}

qint64 UserDefaults::integer(const QString& key, qint64 defaultValue) const
{
    return optionalInteger(key).value_or(defaultValue);
}

double UserDefaults::doubleValue(const QString& key, double defaultValue) const
{
    return optionalDouble(key).value_or(defaultValue);
}

QString UserDefaults::string(const QString& key, const QString& defaultValue) const
{
    return optionalString(key).value_or(defaultValue);
}

QJsonArray UserDefaults::array(const QString& key, const QJsonArray& defaultValue) const
{
    const QJsonValue v = value(key);
    return v.isArray() ? v.toArray() : defaultValue;
}

QStringList UserDefaults::stringArray(const QString& key, const QStringList& defaultValue) const
{
    const QJsonValue v = value(key);
    if (!v.isArray())
        return defaultValue;
    QStringList result;
    // One non-string element makes the whole array read as the default: ["a", 1] gives
    // defaultValue, not ["a"].
    for (const QJsonValue& element : v.toArray()) {
        if (!element.isString())
            return defaultValue;
        result << element.toString();
    }
    return result;
}

QJsonObject UserDefaults::dictionary(const QString& key, const QJsonObject& defaultValue) const
{
    const QJsonValue v = value(key);
    return v.isObject() ? v.toObject() : defaultValue;
}

void UserDefaults::set(const QString& key, bool value) { set(key, QJsonValue(value)); }
void UserDefaults::set(const QString& key, int value) { set(key, QJsonValue(value)); }
void UserDefaults::set(const QString& key, qint64 value) { set(key, QJsonValue(value)); }
void UserDefaults::set(const QString& key, long value) { set(key, QJsonValue(static_cast<qint64>(value))); }
void UserDefaults::set(const QString& key, double value) { set(key, QJsonValue(value)); }
// Converted to QString explicitly, so a string literal never ends up stored as a bool.
void UserDefaults::set(const QString& key, const char* value) { set(key, QJsonValue(QString::fromUtf8(value))); }
void UserDefaults::set(const QString& key, const QString& value) { set(key, QJsonValue(value)); }
void UserDefaults::set(const QString& key, const QStringList& value) { set(key, QJsonValue(QJsonArray::fromStringList(value))); }
void UserDefaults::set(const QString& key, const QJsonArray& value) { set(key, QJsonValue(value)); }
void UserDefaults::set(const QString& key, const QJsonObject& value) { set(key, QJsonValue(value)); }

void UserDefaults::set(const QString& key, const QJsonValue& value)
{
    // JSON has no representation for NaN or infinity, so such values are refused before the file
    // is touched.
    if (value.isDouble() && !std::isfinite(value.toDouble())) {
        klogWarning(QStringLiteral("UserDefaults"), QStringLiteral("Refused a non-finite number for key %1").arg(key));
        return;
    }
    bool didChange = false;
    {
        QMutexLocker lock(&m_mutex);
        didChange = storeLocked(key, value);
    }
    // Emitted after the lock is released, so a slot can call back into this store without blocking
    // on the mutex.
    if (didChange)
        emit changed(key);
}

// Undefined takes the removal path of storeLocked().
void UserDefaults::remove(const QString& key)
{
    set(key, QJsonValue(QJsonValue::Undefined));
}

QString UserDefaults::lastError() const
{
    // Cleared at the start of every load and after every successful write.
    QMutexLocker lock(&m_mutex);
    return m_lastError;
}
