/*
 * Combines two script lines into one, starting from a copy of the survivor and folding in the
 * absorbed line's text, manual flag, scene and parse provenance.
 */
#include "model/keywords/KeywordCombine.h"

#include <QStringList>

namespace KeywordCombine {

DialogueKeyword merged(const DialogueKeyword& survivor, const DialogueKeyword& absorbed)
{
    DialogueKeyword out = survivor;

    QStringList parts;
    // A blank dialogue on either side adds no stray space: "  Hi " and "" give "Hi", not "Hi ".
    for (const QString& text : {survivor.dialogue, absorbed.dialogue}) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    out.dialogue = parts.join(QLatin1Char(' '));
    out.isManuallyAdded = survivor.isManuallyAdded && absorbed.isManuallyAdded;
    out.sceneNumber = survivor.sceneNumber ? survivor.sceneNumber : absorbed.sceneNumber;

    const std::optional<ScriptOrigin> absorbedOrigin = absorbed.scriptOrigin();
    if (absorbedOrigin) {
        // The survivor's earlier absorbed anchors stay first, then the absorbed line's own anchor,
        // then those it had absorbed itself, so the trail keeps every parsed line in combine
        // order.
        if (std::optional<ScriptOrigin> origin = survivor.scriptOrigin()) {
            origin->absorbed.append(absorbedOrigin->anchor);
            origin->absorbed.append(absorbedOrigin->absorbed);
            out.provenance = ScriptProvenance::script(std::move(*origin));
        } else {
            // An authored survivor takes over the absorbed line's whole script provenance,
            // including its parsed character and dialogue.
            out.provenance = absorbed.provenance;
        }
    }
    return out;
}

}
