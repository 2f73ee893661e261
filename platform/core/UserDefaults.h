#pragma once
// Typed user settings kept in one JSON file (AppPaths::settingsFile()), written atomically on
// every change. Types: bool, integer, double, string, array, dictionary. A stored value of
// another type than the one asked for reads as the default; an integral JSON number counts as
// an integer, and an integer reads fine as a double.
//
// The shared instance follows AppPaths::settingsFile(): when KESTRUNE_HOME changes (tests), the
// next access reads the new file. All getters and setters are thread-safe; changed() is emitted
// on the thread that made the change, only when the stored value actually changed.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class UserDefaults : public QObject {
    Q_OBJECT
public:
    static UserDefaults& shared();

    // A store on an explicit file (tests, tools). An empty path follows AppPaths::settingsFile().
    explicit UserDefaults(const QString& filePath = QString(), QObject* parent = nullptr);

    // The file in use.
    QString filePath() const;
    // Re-reads the file (the current AppPaths::settingsFile() for a store that follows it).
    void reload();

    bool contains(const QString& key) const;
    QStringList keys() const;
    // The stored JSON value; QJsonValue::Undefined when absent.
    QJsonValue value(const QString& key) const;

    bool boolValue(const QString& key, bool defaultValue = false) const;
    qint64 integer(const QString& key, qint64 defaultValue = 0) const;
    double doubleValue(const QString& key, double defaultValue = 0.0) const;
    QString string(const QString& key, const QString& defaultValue = QString()) const;
    QJsonArray array(const QString& key, const QJsonArray& defaultValue = QJsonArray()) const;
    // An array whose every element is a string; anything else reads as the default.
    QStringList stringArray(const QString& key, const QStringList& defaultValue = QStringList()) const;
    QJsonObject dictionary(const QString& key, const QJsonObject& defaultValue = QJsonObject()) const;

    // The same, std::nullopt when absent or of another type.
    std::optional<bool> optionalBool(const QString& key) const;
    std::optional<qint64> optionalInteger(const QString& key) const;
    std::optional<double> optionalDouble(const QString& key) const;
    std::optional<QString> optionalString(const QString& key) const;

    void set(const QString& key, bool value);
    void set(const QString& key, int value);
    void set(const QString& key, qint64 value);
    void set(const QString& key, long value); // int64_t on this platform
    void set(const QString& key, double value);
    void set(const QString& key, const char* value); // a string, never a bool
    void set(const QString& key, const QString& value);
    void set(const QString& key, const QStringList& value);
    void set(const QString& key, const QJsonArray& value);
    void set(const QString& key, const QJsonObject& value);
    // Any JSON value; Null or Undefined removes the key.
    void set(const QString& key, const QJsonValue& value);
    void remove(const QString& key);

    // The text of the last failed write or read ("" when fine).
    QString lastError() const;

signals:
    void changed(const QString& key);

private:
    void ensureCurrentLocked() const;
    void loadLocked() const;
    bool storeLocked(const QString& key, const QJsonValue& value);

    mutable QMutex m_mutex;
    QString m_explicitPath;
    mutable QString m_loadedPath;
    mutable QJsonObject m_values;
    mutable bool m_loaded = false;
    mutable QString m_lastError;
};
