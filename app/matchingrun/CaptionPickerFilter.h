#pragma once
// The rows of the caption picker: the captions whose text contains the search text, ignoring
// letter case but not diacritics ("HELLO" finds "hello", "cafe" does not find "café"). The
// search text is used as typed (a blank finds every text with a blank); an empty search keeps
// every caption. The order is kept.
#include "model/Caption.h"

#include <QList>
#include <QString>

struct CaptionPickerFilter {
    static QList<Caption> filteredCaptions(const QList<Caption>& captions, const QString& searchText);
};
