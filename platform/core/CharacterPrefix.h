#pragma once
// User-perceived characters (grapheme clusters), as texts shown to people and models count them.
#include <QString>

// The first count user-perceived characters of text (all of it when shorter).
QString characterPrefix(const QString& text, int count);
// The number of user-perceived characters of text.
int characterCount(const QString& text);
