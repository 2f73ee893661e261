/*
 * Fills a line row's context menu: add a line above or below, a merge submenu, suffix quick picks
 * with a custom entry, and a number override. Actions hold a QPointer to the store, so a trigger
 * after the store is gone does nothing. The custom-suffix and override entries only set the
 * store's target id and prompt flag.
 */
#include "views/scripteditor/LineNumberContextMenu.h"

#include "model/keywords/KeywordNumbering.h"
#include "model/keywords/KeywordSuffix.h"
#include "scripteditor/ScriptDocumentStore.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace LineNumberContextMenu {

namespace {

void scheduleFocus(QObject* context, const QUuid& id, const std::function<void(const QUuid&)>& focusNewLine)
{
    if (!focusNewLine)
        return;
    // The call runs after 100 ms and is dropped if the context object is destroyed first.
    QTimer::singleShot(100, context, [focusNewLine, id]() { focusNewLine(id); });
}

void addSuffixPicks(QMenu& submenu, ScriptDocumentStore& store, const QUuid& id, const QString& currentSuffix)
{
    for (const QString& letter : KeywordSuffix::quickPicks()) {
        QAction* action = submenu.addAction(letter);
        // Case-insensitive, so a stored suffix marks its pick whatever its case.
        if (currentSuffix.compare(letter, Qt::CaseInsensitive) == 0) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // A letter that collides is shown disabled, and continue leaves it unconnected.
        if (store.collidingNumber(id, letter)) {
            action->setEnabled(false);
            continue;
        }
        // The store is the connection context, so the action goes dead once the store is
        // destroyed.
        QObject::connect(action, &QAction::triggered, &store, [store = &store, id, letter]() { store->setSuffix(id, letter); });
    }
    submenu.addSeparator();
    QAction* custom = submenu.addAction(QStringLiteral("Custom…"));
    QObject::connect(custom, &QAction::triggered, &store, [store = &store, id]() {
        store->setCustomSuffixTargetId(id);
        store->setShowCustomSuffixPrompt(true);
    });
}

}

QString label(const ScriptDocumentStore& store, const DialogueKeyword& candidate)
{
    const QHash<QUuid, QString>& numbers = store.keywordDisplayNumbers();
    // Lines without a display number show "?".
    const QString number = numbers.contains(candidate.id) ? numbers.value(candidate.id) : QStringLiteral("?");
    QString dialogue = candidate.dialogue.trimmed();
    // Example: a trimmed 50-character dialogue becomes its first 42 characters plus "…".
    if (dialogue.size() > 42)
        dialogue = dialogue.left(42) + QStringLiteral("…");
    QStringList parts;
    // Empty parts are skipped and the rest joined by two spaces, e.g. "12  ANNA  Hello".
    for (const QString& part : {number, candidate.character, dialogue}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral("  "));
}

void populate(QMenu& menu, ScriptDocumentStore& store, const QUuid& id,
              const std::function<void(const QUuid&)>& focusNewLine)
{
    const std::optional<DialogueKeyword> line = store.line(id);
    const QString currentSuffix = line ? line->suffix : QString();
    // A missing line falls back to an empty suffix and the unassigned scene key.
    const QString scene = line ? ScriptDocumentStore::keyForScene(line->sceneNumber) : ScriptDocumentStore::unassigned();
    // Guards actions that may fire after the store is gone.
    QPointer<ScriptDocumentStore> doc(&store);

    QAction* above = menu.addAction(QStringLiteral("Add Line Above"));
    QObject::connect(above, &QAction::triggered, &store, [doc, id, scene, focusNewLine]() {
        if (doc)
            scheduleFocus(doc, doc->insertLineBefore(id, scene), focusNewLine);
    });
    QAction* below = menu.addAction(QStringLiteral("Add Line Below"));
    QObject::connect(below, &QAction::triggered, &store, [doc, id, scene, focusNewLine]() {
        if (doc)
            scheduleFocus(doc, doc->insertLineAfter(id, scene), focusNewLine);
    });

    const QList<DialogueKeyword> candidates = store.mergeCandidates(id);
    // The merge submenu appears only when there are candidates.
    if (!candidates.isEmpty()) {
        menu.addSeparator();
        QMenu* merge = menu.addMenu(QStringLiteral("Merge with…"));
        for (const DialogueKeyword& candidate : candidates) {
            QAction* action = merge->addAction(label(store, candidate));
            QObject::connect(action, &QAction::triggered, &store,
                             [doc, id, other = candidate.id]() { if (doc) doc->mergeLine(id, other); });
        }
    }

    menu.addSeparator();
    // The submenu reads "Add Suffix" with no suffix and "Change Suffix" with one. Remove is
    // offered only in the second case.
    if (currentSuffix.isEmpty()) {
        addSuffixPicks(*menu.addMenu(QStringLiteral("Add Suffix")), store, id, currentSuffix);
    } else {
        addSuffixPicks(*menu.addMenu(QStringLiteral("Change Suffix")), store, id, currentSuffix);
        QAction* remove = menu.addAction(QStringLiteral("Remove Suffix (") + currentSuffix + QLatin1Char(')'));
        QObject::connect(remove, &QAction::triggered, &store, [doc, id]() { if (doc) doc->setSuffix(id, QString()); });
    }

    // A number override is offered only for lines without a suffix.
    if (store.offersNumberOverride() && currentSuffix.isEmpty()) {
        menu.addSeparator();
        // An existing override's label is shown in the entry's title.
        const std::optional<qint64> override = line ? line->numberOverride : std::nullopt;
        const QString title = override
            ? QStringLiteral("Change Number Override (") + KeywordNumbering::label(*override) + QStringLiteral(")…")
            : QStringLiteral("Override Number…");
        QAction* action = menu.addAction(title);
        QObject::connect(action, &QAction::triggered, &store, [doc, id]() {
            if (!doc)
                return;
            doc->setNumberOverrideTargetId(id);
            doc->setShowNumberOverridePrompt(true);
        });
    }
}

}
