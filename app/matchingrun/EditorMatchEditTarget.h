#pragma once
// The timeline editor as the target of manual match edits.
#include "matchingrun/MatchEditTarget.h"

#include <QPointer>

class EditorState;

class EditorMatchEditTarget : public MatchEditTarget {
public:
    explicit EditorMatchEditTarget(EditorState& editor);

    QStringList syncEditToCameraAngles(const QString& clipName) override;
    int currentClipIndex() const override;
    QStringList clipNames() const override;
    void reloadCurrentClipFromCanonical() override;

private:
    QPointer<EditorState> m_editor;
};
