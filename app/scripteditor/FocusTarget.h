#pragma once
// Which field of which script line has the keyboard focus in the block editor.
#include <QUuid>

struct FocusTarget {
    enum class Field { character, dialogue };
    Field field = Field::character;
    QUuid id;

    static FocusTarget character(const QUuid& id) { return {Field::character, id}; }
    static FocusTarget dialogue(const QUuid& id) { return {Field::dialogue, id}; }
    bool operator==(const FocusTarget&) const = default;
};
