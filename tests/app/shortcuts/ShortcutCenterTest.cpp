/*
 * Checks the shortcut store end to end against real files in a temporary folder. First start
 * writes the default table and a schema marker, and start-up keeps an unreadable or partly
 * readable file aside while loading whatever it can. Rebinding takes the key from its holder and
 * saves the change. Exported data must import back unchanged, and a malformed import must leave
 * both memory and disk untouched. Scratch supplies the shared paths and readers, pairs builds the
 * flat on-disk layout and envelope the export layout, and the last case checks what the rebind
 * advisor says before a key changes hands.
 */
#include "shortcuts/RebindAdvisor.h"
#include "shortcuts/ShortcutCenter.h"

#include "core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using M = Shortcut::ModifierSet;

// Per-test sandbox. Members initialise in declaration order, so dir must come first because file
// and defaults build their paths from it. The bindings file sits in a sub folder that does not
// exist yet, so the first save made by a center has to create that folder.
struct Scratch {
    QTemporaryDir dir;
    QString file = dir.filePath("sub/keyboard-bindings.json");
    UserDefaults defaults { dir.filePath("settings.json") };

    // Creates the missing sub folder first, so a test can plant content before any center has run.
    // Truncate replaces whatever was there.
    void write(const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
    }
    QByteArray read() const
    {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }
    // Lists the copies kept aside next to the bindings file. The pattern accepts any suffix after
    // the fixed prefix, so the tests rely only on how many copies there are.
    QStringList backups() const
    {
        return QDir(QFileInfo(file).absolutePath()).entryList({ "keyboard-bindings.json.unreadable-*" }, QDir::Files);
    }
};

// Builds the flat on-disk layout: one JSON array that alternates an action id string with its
// shortcut object, so n entries give 2n elements.
QByteArray pairs(const QList<std::pair<QString, Shortcut>>& entries)
{
    QJsonArray array;
    for (const auto& [id, shortcut] : entries) {
        array.append(id);
        array.append(shortcut.toJson());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Wraps bindings in the export envelope. The version defaults to 1, the format the import accepts,
// and only the unsupported-version refusal passes a different value.
QByteArray envelope(const QJsonObject& bindings, int version = 1)
{
    return QJsonDocument(QJsonObject { { "formatVersion", version }, { "app", "Kestrune Pro" },
                                       { "exportedAt", "2026-01-01T00:00:00Z" }, { "bindings", bindings } })
        .toJson();
}
}

TEST(ShortcutCenterTest, FirstStartWritesTheDefaultsAndTheSchemaMarker)
{
    Scratch s;
    ShortcutCenter center(s.file, s.defaults);
    EXPECT_EQ(center.bindings(), ShortcutActions::defaultBindings());
    // The default table has 47 actions, so the flat layout holds 47 × 2 = 94 elements.
    EXPECT_EQ(QJsonDocument::fromJson(s.read()).array().size(), 94);
    EXPECT_EQ(s.defaults.integer("shortcuts.defaultsSchemaVersion"), 12);
    // A missing file gives no reason to keep anything aside.
    EXPECT_TRUE(s.backups().isEmpty());
}

TEST(ShortcutCenterTest, AFileThatCannotBeFullyReadIsKeptAsideAndWhatCanBeReadLoads)
{
    {
        // From a newer version: one unknown action beside a customised known one.
        Scratch s;
        const QByteArray newer = pairs({ { "someFutureAction", Shortcut("q", M::command) },
                                         { "zoomToFit", Shortcut("f", M::option | M::command) } });
        s.write(newer);
        ShortcutCenter center(s.file, s.defaults);
        // The known entry is taken from the file, and an action absent from the file keeps its
        // default, even though the unknown id made the file only partly readable.
        EXPECT_EQ(center.binding(ShortcutAction::zoomToFit), Shortcut("f", M::option | M::command));
        EXPECT_EQ(center.binding(ShortcutAction::playPause), Shortcut("space"));
        ASSERT_EQ(s.backups().size(), 1);
        EXPECT_EQ(s.read(), newer) << "a file that was read is not rewritten at start-up";
        // Starting again on the unchanged file meets the same unknown id, which shows that
        // identical content does not produce a second copy.
        ShortcutCenter again(s.file, s.defaults);
        EXPECT_EQ(s.backups().size(), 1) << "the same content is kept aside once";
    }
    {
        // Not JSON at all: the defaults replace it, but only after a copy was kept.
        Scratch s;
        // Unparseable content loads nothing. The defaults then apply in memory and overwrite the
        // file (94 elements afterwards), while the backup still holds the original bytes.
        s.write("garbage");
        ShortcutCenter center(s.file, s.defaults);
        EXPECT_EQ(center.bindings(), ShortcutActions::defaultBindings());
        ASSERT_EQ(s.backups().size(), 1);
        // Backup names are relative to the folder of the bindings file.
        QFile backup(QFileInfo(s.file).absoluteDir().filePath(s.backups().first()));
        ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
        EXPECT_EQ(backup.readAll(), "garbage");
        EXPECT_EQ(QJsonDocument::fromJson(s.read()).array().size(), 94);
    }
}

TEST(ShortcutCenterTest, LoadingMigratesAndMergesOlderFiles)
{
    Scratch s;
    // Written before the keyword delete action and the done toggle existed; ⌘D taken elsewhere.
    s.write(pairs({ { "deleteTitleAtPlayheadExtendingPrevious", Shortcut("delete", M::option) },
                    { "saveSession", Shortcut("d", M::command) },
                    { "toggleSkimming", Shortcut() } }));
    ShortcutCenter center(s.file, s.defaults);
    // The old id carried ⌥delete. After migration that key belongs to the keyword delete action,
    // and the title action gets ⌥⇧delete instead.
    EXPECT_EQ(center.binding(ShortcutAction::deleteKeywordAtPlayheadExtendingPrevious), Shortcut("delete", M::option));
    EXPECT_EQ(center.binding(ShortcutAction::deleteTitleAtPlayheadExtendingPrevious),
              Shortcut("delete", M::option | M::shift));
    EXPECT_TRUE(center.binding(ShortcutAction::toggleCurrentGroupDone).isUnbound()) << "its default ⌘D is held";
    EXPECT_TRUE(center.binding(ShortcutAction::toggleSkimming).isUnbound()) << "explicit unbound entries stay";
    EXPECT_EQ(center.binding(ShortcutAction::zoomIn), Shortcut("plus"));
    // Actions absent from the old file, such as zoomIn, are filled from the defaults, so the table
    // still has exactly one entry per action.
    EXPECT_EQ(center.bindings().size(), 47);
}

TEST(ShortcutCenterTest, RebindingStealsTheKeyAndPersists)
{
    Scratch s;
    ShortcutCenter center(s.file, s.defaults);
    // setBinding returns a message only when saving fails; nullopt means the change was stored. ⌘S
    // belonged to saveSession, which ends up unbound instead of sharing the key.
    EXPECT_FALSE(center.setBinding(Shortcut("s", M::command), ShortcutAction::toggleSkimming).has_value());
    EXPECT_TRUE(center.binding(ShortcutAction::saveSession).isUnbound());
    // Lookup needs the exact modifier set, so both no modifiers and an extra shift miss.
    EXPECT_EQ(center.action("s", M {}), std::nullopt);
    EXPECT_EQ(center.action("s", M { M::command }), ShortcutAction::toggleSkimming);
    EXPECT_EQ(center.action("s", M { M::command | M::shift }), std::nullopt) << "no subset matching";
    // An unbound shortcut reports no conflicts, even though saveSession is now unbound too.
    EXPECT_TRUE(center.conflicts(Shortcut::unbound(), std::nullopt).isEmpty());

    // A table that binds one key twice answers conflicts and lookups in case order.
    ShortcutCenter::Bindings doubled = center.bindings();
    doubled.insert(ShortcutAction::zoomToFit, Shortcut("space"));
    // setBindings accepts a table in which one key is bound twice, without any stealing, so the
    // test can observe how ties are ordered.
    center.setBindings(doubled);
    EXPECT_EQ(center.conflicts(Shortcut("space"), std::nullopt),
              (QList<ShortcutAction> { ShortcutAction::playPause, ShortcutAction::zoomToFit }));
    // Lookup returns the first holder in case order, so playPause wins over zoomToFit.
    EXPECT_EQ(center.action("space", M {}), ShortcutAction::playPause);

    // A second center on the same file sees the earlier rebind, which shows that setBinding
    // persisted it.
    ShortcutCenter fresh(s.file, s.defaults);
    EXPECT_EQ(fresh.binding(ShortcutAction::toggleSkimming), Shortcut("s", M::command));
    EXPECT_TRUE(fresh.binding(ShortcutAction::saveSession).isUnbound());
}

TEST(ShortcutCenterTest, AFailedSaveIsReportedAndTheRebindStaysLive)
{
    QTemporaryDir dir;
    // A plain file sits where the bindings folder should be, so every save fails: the parent path
    // can never become a directory.
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults defaults(dir.filePath("settings.json"));
    ShortcutCenter center(dir.filePath("not-a-folder/keyboard-bindings.json"), defaults);
    const auto error = center.setBinding(Shortcut("q"), ShortcutAction::zoomIn);
    ASSERT_TRUE(error.has_value());
    // The error text names the path that failed.
    EXPECT_TRUE(error->contains("not-a-folder"));
    EXPECT_EQ(center.action("q", M {}), ShortcutAction::zoomIn);
    // Resetting to defaults also saves, and it reports the same failed save.
    EXPECT_TRUE(center.resetToDefaults().has_value());
}

TEST(ShortcutCenterTest, ExportAndImport)
{
    Scratch source;
    ShortcutCenter from(source.file, source.defaults);
    // One rebinding and one unbinding, so the round trip shows that both kinds of change survive.
    from.setBinding(Shortcut("f", M::option | M::command), ShortcutAction::zoomToFit);
    from.setBinding(Shortcut::unbound(), ShortcutAction::toggleSkimming);
    const QByteArray exported = from.exportedData();
    const QJsonObject document = QJsonDocument::fromJson(exported).object();
    // QJsonObject keeps its keys sorted, which is why they come back in alphabetical order. These
    // four keys are the whole envelope.
    EXPECT_EQ(document.keys(), (QStringList { "app", "bindings", "exportedAt", "formatVersion" }));
    // The timestamp is UTC, to whole seconds, with a trailing Z.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(document.value("exportedAt").toString()).hasMatch());
    // The output is indented: a top-level key starts a line after four spaces.
    EXPECT_TRUE(exported.contains("\n    \"app\""));

    Scratch target;
    ShortcutCenter to(target.file, target.defaults);
    const auto summary = to.importBindings(exported);
    EXPECT_EQ(to.bindings(), from.bindings());
    EXPECT_TRUE(summary.filledFromDefaults.isEmpty());
    // All 47 actions came from the file, so no action needed a default.
    EXPECT_EQ(summary.appliedCount, 47);
    EXPECT_FALSE(summary.saveError.has_value());

    // A malformed input, the error kind it must raise, and a fragment its message must contain.
    struct Refusal {
        QByteArray data;
        ShortcutCenter::ImportError::Kind kind;
        const char* messagePart;
    };
    // The cases in order: JSON that is not an envelope, an envelope naming only unknown ids, a
    // newer format version, and a known action whose shortcut lacks modifiers. The last message
    // names that action.
    const Refusal refusals[] = {
        { "{\"hello\":\"world\"}", ShortcutCenter::ImportError::Kind::unreadable,
          "This is not a Kestrune Pro keyboard-shortcut file. (" },
        { envelope({ { "someOtherAppsAction", Shortcut("q", 1).toJson() } }),
          ShortcutCenter::ImportError::Kind::noRecognisedActions, "Nothing was changed." },
        { envelope({ { "zoomIn", Shortcut("q").toJson() } }, 2), ShortcutCenter::ImportError::Kind::unsupportedFormatVersion,
          "format version 2; this version of Kestrune Pro reads format 1." },
        { envelope({ { "zoomIn", QJsonObject { { "key", "q" } } } }), ShortcutCenter::ImportError::Kind::unreadable, "zoomIn" },
    };
    // Snapshots taken before the refusals. After each refusal, neither the table nor the file may
    // differ from them.
    const ShortcutCenter::Bindings before = to.bindings();
    const QByteArray fileBefore = target.read();
    for (const Refusal& refusal : refusals) {
        try {
            to.importBindings(refusal.data);
            // Reached only when the import did not throw.
            ADD_FAILURE() << refusal.data.constData();
        } catch (const ShortcutCenter::ImportError& error) {
            EXPECT_EQ(error.kind(), refusal.kind);
            EXPECT_TRUE(error.message().contains(refusal.messagePart)) << error.message().toStdString();
        }
        EXPECT_EQ(to.bindings(), before);
        EXPECT_EQ(target.read(), fileBefore);
    }

    // An older file missing one action, plus one this version does not know.
    QJsonObject older;
    // Copies the exported table without toggleCurrentGroupDone, to mimic a file written before
    // that action existed.
    for (auto it = from.bindings().cbegin(); it != from.bindings().cend(); ++it) {
        if (it.key() != ShortcutAction::toggleCurrentGroupDone)
            older.insert(ShortcutActions::rawValue(it.key()), it->toJson());
    }
    older.insert("someFutureAction", Shortcut("q", M::control | M::command).toJson());
    const auto mixed = to.importBindings(envelope(older));
    EXPECT_EQ(mixed.filledFromDefaults, QList<ShortcutAction> { ShortcutAction::toggleCurrentGroupDone });
    EXPECT_EQ(mixed.skippedActionIds, QStringList { "someFutureAction" });
    // 46 = 47 actions minus the one filled from the defaults. The unknown id is counted in
    // neither.
    EXPECT_EQ(mixed.appliedCount, 46);
    // The filled action gets its default ⌘D, which no other action holds in this table.
    EXPECT_EQ(to.binding(ShortcutAction::toggleCurrentGroupDone), Shortcut("d", M::command));
}

TEST(ShortcutCenterTest, RebindAdvisorExplainsConflictsAndReservedKeys)
{
    Scratch s;
    ShortcutCenter center(s.file, s.defaults);
    // Plain 1 assigns a keyword in the Mini-Timeline, so the advisor warns that rebinding will
    // take the key from there.
    const auto one = RebindAdvisor::pendingRebind(Shortcut("1"), ShortcutAction::zoomToFit, center);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->explanation(), "In the Mini-Timeline this key is assigning Keyword #1 to the selection — that stops "
                                  "working on this key. Rebinding Zoom to fit to it will take the key from there.");
    // ⌘R already belongs to an action. The title shows the key in display form and the explanation
    // names the current holder.
    const auto r = RebindAdvisor::pendingRebind(Shortcut("r", M::command), ShortcutAction::zoomToFit, center);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->title(), "⌘R is already used");
    EXPECT_TRUE(r->explanation().startsWith("Currently bound to Replace with next existing keyword. Rebinding"));
    // A free key yields nothing to confirm.
    EXPECT_FALSE(RebindAdvisor::pendingRebind(Shortcut("5", M::command), ShortcutAction::zoomToFit, center));
    EXPECT_FALSE(RebindAdvisor::pendingRebind(Shortcut("z", M::shift), ShortcutAction::zoomToFit, center))
        << "the action's own key asks nothing";
}
