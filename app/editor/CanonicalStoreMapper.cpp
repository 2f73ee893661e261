/*
 * Converts an additional-title list between the stored form and the editor's form one element at a
 * time, keeping id, label, start and end seconds and the order.
 */
#include "editor/CanonicalStoreMapper.h"

namespace CanonicalStoreMapper {

QList<EditorState::ZusatztitelBlock> zusatztitelBlocks(const QList<ZusatztitelBlockData>& stored)
{
    QList<EditorState::ZusatztitelBlock> out;
    // Output order equals input order, so the two functions invert each other.
    out.reserve(stored.size());
    for (const ZusatztitelBlockData& d : stored)
        out.append(EditorState::ZusatztitelBlock(d.id, d.label, d.startSeconds, d.endSeconds));
    return out;
}

QList<ZusatztitelBlockData> zusatztitelData(const QList<EditorState::ZusatztitelBlock>& blocks)
{
    QList<ZusatztitelBlockData> out;
    out.reserve(blocks.size());
    for (const EditorState::ZusatztitelBlock& b : blocks)
        out.append(ZusatztitelBlockData {b.id, b.label, b.startSeconds, b.endSeconds});
    return out;
}

}
