#pragma once
// A shortcut registry over a scratch bindings file and a scratch settings file in the private
// temporary folder, both removed when the object goes (the registry starts at the defaults).
#include "core/UserDefaults.h"
#include "shortcuts/ShortcutCenter.h"

#include <QString>
#include <memory>

class ScratchShortcutCenter {
public:
    // filePrefix: e.g. "qxr-shortcut-test-"; suitePrefix: e.g. "qxr.shortcut.test.".
    ScratchShortcutCenter(const QString& filePrefix, const QString& suitePrefix);
    ~ScratchShortcutCenter();
    ScratchShortcutCenter(const ScratchShortcutCenter&) = delete;
    ScratchShortcutCenter& operator=(const ScratchShortcutCenter&) = delete;

    ShortcutCenter& center() { return *m_center; }
    // A second registry over the same files (what a restart would see).
    std::unique_ptr<ShortcutCenter> freshInstance();

private:
    QString m_bindingsFile;
    QString m_defaultsFile;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<ShortcutCenter> m_center;
};
