#pragma once
// Pins user settings for the length of a harness run: the current values are recorded, the
// harness's values set, and on destruction every recorded value is written back (a key that had
// no value is removed again), on every path out of the run.
#include "core/UserDefaults.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <utility>

class PinnedSettings {
public:
    explicit PinnedSettings(const QList<std::pair<QString, QJsonValue>>& values)
    {
        UserDefaults& defaults = UserDefaults::shared();
        for (const auto& [key, value] : values) {
            m_saved.append({key, defaults.value(key)});
            defaults.set(key, value);
        }
    }
    ~PinnedSettings()
    {
        UserDefaults& defaults = UserDefaults::shared();
        for (const auto& [key, value] : m_saved)
            defaults.set(key, value);   // Undefined removes the key
    }
    PinnedSettings(const PinnedSettings&) = delete;
    PinnedSettings& operator=(const PinnedSettings&) = delete;

private:
    QList<std::pair<QString, QJsonValue>> m_saved;
};
