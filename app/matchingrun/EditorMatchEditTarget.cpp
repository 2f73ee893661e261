/*
 * Passes each match-edit request on to the timeline editor through a QPointer, which turns null
 * once the editor object is destroyed. From then on the methods answer an empty list or -1, and
 * reloading does nothing.
 */
#include "EditorMatchEditTarget.h"

#include "editor/EditorState.h"

EditorMatchEditTarget::EditorMatchEditTarget(EditorState& editor)
    : m_editor(&editor)
{
}

QStringList EditorMatchEditTarget::syncEditToCameraAngles(const QString& clipName)
{
    return m_editor ? m_editor->syncEditToCameraAngles(clipName) : QStringList();
}

int EditorMatchEditTarget::currentClipIndex() const
{
    return m_editor ? m_editor->currentClipIndex() : -1;
}

QStringList EditorMatchEditTarget::clipNames() const
{
    QStringList names;
    if (!m_editor)
        return names;
    // The names follow the editor's clip order, one per clip, duplicates included.
    for (const SyncClipData& clip : m_editor->clips())
        names.append(clip.clipName);
    return names;
}

void EditorMatchEditTarget::reloadCurrentClipFromCanonical()
{
    if (m_editor)
        m_editor->reloadCurrentClipFromCanonical();
}
