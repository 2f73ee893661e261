#pragma once
// The live registry of the key binding of every timeline action. It loads and migrates the
// bindings file at first use, rebinds (taking the key away from whichever action held it),
// answers which action a key combination reaches, and writes every change back at once, so a
// rebind acts on the very next key press and survives a restart.
//
// Bindings file "keyboard-bindings.json": one compact JSON array alternating an action
// identifier and its coded shortcut. A file that cannot be read, or that names actions this
// version does not know, is copied aside before anything is written over it; what can be read
// of it is kept.
#include "shortcuts/ShortcutAction.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <optional>
#include <stdexcept>

class UserDefaults;

class ShortcutCenter : public QObject {
    Q_OBJECT
public:
    using Bindings = QMap<ShortcutAction, Shortcut>;

    struct ImportSummary {
        int appliedCount = 0;
        QList<ShortcutAction> filledFromDefaults;  // sorted by identifier
        QStringList skippedActionIds;              // sorted
        std::optional<QString> saveError;          // the imported table is live but was not saved
    };

    class ImportError : public std::runtime_error {
    public:
        enum class Kind { unreadable, unsupportedFormatVersion, noRecognisedActions };
        static ImportError unreadable(const QString& detail);
        static ImportError unsupportedFormatVersion(qint64 version);
        static ImportError noRecognisedActions();
        Kind kind() const { return m_kind; }
        QString message() const { return QString::fromUtf8(what()); }

    private:
        ImportError(Kind kind, const QString& message);
        Kind m_kind;
    };

    static constexpr int kFormatVersion = 1;
    static constexpr qint64 kDefaultsSchemaVersion = 12;

    // The process-wide registry over "<application support>/keyboard-bindings.json".
    static ShortcutCenter& shared();
    static QString defaultBindingsFile();

    ShortcutCenter(const QString& bindingsFile, UserDefaults& defaults, QObject* parent = nullptr);

    const Bindings& bindings() const { return m_bindings; }
    // Replaces the live table without saving.
    void setBindings(const Bindings& bindings);
    QString bindingsFile() const { return m_bindingsFile; }

    // Unbound when the table has no entry.
    Shortcut binding(ShortcutAction action) const;
    // Rebinds, strips the shortcut from every other action, saves. Nothing on success, else the
    // reason the file could not be written (the live table keeps the change).
    std::optional<QString> setBinding(const Shortcut& shortcut, ShortcutAction action);
    // Other actions bound to exactly this shortcut, in case order; none for an unbound shortcut.
    QList<ShortcutAction> conflicts(const Shortcut& shortcut, std::optional<ShortcutAction> excluding) const;
    // The action bound to exactly this key and modifier set (the first in case order).
    std::optional<ShortcutAction> action(const QString& key, Shortcut::ModifierSet modifiers) const;
    std::optional<QString> resetToDefaults();

    // A table from before the keyword delete action existed moves ⌥⌫ to it.
    static Bindings reassigningDeleteAtPlayheadDefault(Bindings table);
    // Adds every missing action: its default, or unbound when another action holds that default.
    static Bindings mergingDefaults(Bindings table);

    // The export document (pretty, sorted keys).
    QByteArray exportedData() const;
    // Replaces the live table from an export document; throws ImportError and then changes nothing.
    ImportSummary importBindings(const QByteArray& data);

    // The bindings-file form of a table.
    static QByteArray encodeBindingsFile(const Bindings& table);

signals:
    void bindingsChanged();

private:
    std::optional<QString> save();
    void load();

    QString m_bindingsFile;
    UserDefaults* m_defaults;
    Bindings m_bindings;
};
