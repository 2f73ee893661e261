#pragma once
// Where a script line came from: the parsed screenplay (with the parser's anchor and text and
// the anchors of lines later combined into it) or the user.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The place of a line in the parse that produced it.
struct ScriptAnchor {
    std::optional<QString> scene; // scene key the parser found the line under; absent = no scene
    qint64 index = 0;             // zero-based position the parser gave the line

    bool operator==(const ScriptAnchor&) const = default;

    // {"scene": (only when present), "index": integer}
    QJsonObject toJson() const;
    static ScriptAnchor fromJson(const QJsonValue& value, const QString& path = {});
};

// A line as the screenplay parser produced it.
struct ScriptOrigin {
    ScriptAnchor anchor;
    QString character;
    QString dialogue;
    QList<ScriptAnchor> absorbed; // anchors of parsed lines combined into this one, in order

    bool operator==(const ScriptOrigin&) const = default;

    // {"anchor", "character", "dialogue", "absorbed" (always written)}; all four required.
    QJsonObject toJson() const;
    static ScriptOrigin fromJson(const QJsonValue& value, const QString& path = {});
};

// Two cases: script(ScriptOrigin) or authored.
// JSON: {"script": {"_0": <origin>}} or {"authored": {}}; reading counts the keys "script" and
// "authored" and fails with "Invalid number of keys found, expected one." unless exactly one.
class ScriptProvenance {
public:
    enum class Kind { script, authored };

    static ScriptProvenance script(ScriptOrigin origin);
    static ScriptProvenance authored();

    Kind kind() const { return m_kind; }
    bool isScript() const { return m_kind == Kind::script; }
    bool isAuthored() const { return m_kind == Kind::authored; }
    // The payload of the script case; absent for authored.
    const std::optional<ScriptOrigin>& scriptOrigin() const { return m_origin; }

    bool operator==(const ScriptProvenance&) const = default;

    QJsonObject toJson() const;
    static ScriptProvenance fromJson(const QJsonValue& value, const QString& path = {});

private:
    ScriptProvenance(Kind kind, std::optional<ScriptOrigin> origin);

    Kind m_kind = Kind::authored;
    std::optional<ScriptOrigin> m_origin;
};

size_t qHash(const ScriptAnchor& anchor, size_t seed = 0);
size_t qHash(const ScriptOrigin& origin, size_t seed = 0);
size_t qHash(const ScriptProvenance& provenance, size_t seed = 0);
