#pragma once
// Every user-defaults key that the settings window reads or writes, with its type, its default
// and the control that edits it. Readers take values through this table: an absent key, or one
// that holds a value of another type, reads as the key's default.
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

class UserDefaults;

struct SettingsKey {
    enum class Type { boolean, string, real, integer };

    QString key;
    Type type = Type::boolean;
    QJsonValue defaultValue;  // Undefined: the key has no default (read only, never written)
    QString tab;              // "" when no control edits it
    QString control;
};

namespace SettingsKeys {
inline const QString autoAdvancePhase = QStringLiteral("autoAdvancePhase");
inline const QString showTimecodes = QStringLiteral("showTimecodes");
inline const QString useAlternativeCommas = QStringLiteral("useAlternativeCommas");
inline const QString characterNameCase = QStringLiteral("characterNameCase");
inline const QString trimDialogue = QStringLiteral("trimDialogue");
inline const QString autoLabelFCPXRejectsAsCrew = QStringLiteral("autoLabelFCPXRejectsAsCrew");
inline const QString corvelAppearancePresetID = QStringLiteral("corvelAppearancePresetID");
inline const QString corvelBaseColorHex = QStringLiteral("corvelBaseColorHex");
inline const QString corvelSidebarColorHex = QStringLiteral("corvelSidebarColorHex");
inline const QString corvelSidebarDarknessDelta = QStringLiteral("corvelSidebarDarknessDelta");
inline const QString windowGlassDarkness = QStringLiteral("windowGlassDarkness");
inline const QString windowOpacity = QStringLiteral("windowOpacity");
inline const QString defaultExportPath = QStringLiteral("defaultExportPath");
inline const QString includeTimestamp = QStringLiteral("includeTimestamp");
inline const QString includeZusatztitel = QStringLiteral("export.default.includeZusatztitel");
inline const QString includeActionCut = QStringLiteral("export.default.includeActionCut");
inline const QString markRejectedOutsideActionCut = QStringLiteral("export.default.markRejectedOutsideActionCut");
inline const QString handleStartFrames = QStringLiteral("export.default.handleStartFrames");
inline const QString handleEndFrames = QStringLiteral("export.default.handleEndFrames");
inline const QString developerMode = QStringLiteral("developerMode");

// The table, in the order of the settings window's tabs.
const QList<SettingsKey>& all();
std::optional<SettingsKey> find(const QString& key);

// The stored value when it has the key's type, else the key's default (Undefined for a key
// without one). An integral number counts as an integer, and an integer reads as a real.
QJsonValue value(const UserDefaults& defaults, const QString& key);
bool boolValue(const UserDefaults& defaults, const QString& key);
QString string(const UserDefaults& defaults, const QString& key);
double real(const UserDefaults& defaults, const QString& key);
qint64 integer(const UserDefaults& defaults, const QString& key);
}
