#pragma once
// How two scenes become one merged scene key ("5" and "6" become "5,6"), which lines and
// selected scenes that affects, and how the merged scenes' lines are gathered.
#include "model/keywords/DialogueKeyword.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace SceneMerge {

struct Plan {
    QSet<QString> scenes; // every component of the two merged keys
    QString mergedKey;    // scenes sorted in plain text order, joined with ","

    bool operator==(const Plan&) const = default;
};

// The key split at every ",", each part trimmed of spaces and tabs (not line breaks); empty parts
// stay ("5,,6" -> {"5", "", "6"}; "" -> {""}).
QSet<QString> components(const QString& key);

// Merging source into target: the union of both keys' components; merged key in text order
// ("9" into "10" gives "10,9").
Plan plan(const QString& source, const QString& target);

// True when the key's components share an element with the plan's scenes; an absent key never
// folds.
bool folds(const std::optional<QString>& key, const Plan& plan);

// Lines that fold take the merged key and are gathered, in order, where the first of them stood;
// the list is untouched when none folds. Numbers are not touched.
void apply(const Plan& plan, QList<DialogueKeyword>& lines);

// Every key that folds is replaced by the merged key; unchanged when none folds.
void foldSelection(QSet<QString>& selection, const Plan& plan);

}
