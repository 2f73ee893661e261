#pragma once
// Field-for-field mapping between the stored additional titles of a clip and the editor's own
// title blocks (ids kept, order kept).
#include "editor/EditorState.h"

namespace CanonicalStoreMapper {

QList<EditorState::ZusatztitelBlock> zusatztitelBlocks(const QList<ZusatztitelBlockData>& stored);
QList<ZusatztitelBlockData> zusatztitelData(const QList<EditorState::ZusatztitelBlock>& blocks);

}
