#pragma once
// The pages of the screenplay PDF on which the scenes of the parsed lines stand: from the page
// of a scene's heading up to, not including, the next later page that carries any scene heading.
// The scene text is searched literally (escaped) but unanchored, so scene 2 is also found before
// "12 INT.".
#include "model/keywords/DialogueKeyword.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ScriptPreviewPages {

// Every distinct scene key of the lines, in order of first appearance.
QStringList scenes(const QList<DialogueKeyword>& keywords);

// The page indices from the pages' texts (an absent text is a page without text).
QList<int> findScenePages(const QStringList& scenes, const QList<std::optional<QString>>& pageTexts);

// The same for a PDF file; empty when it cannot be opened. Reads the file: run it off the main
// thread.
QList<int> findScenePages(const QStringList& scenes, const QString& pdfPath);

}
