/*
 * Keeps, in their original order, the captions whose text contains the search text ignoring case;
 * an empty search returns the list as given.
 */
#include "CaptionPickerFilter.h"

QList<Caption> CaptionPickerFilter::filteredCaptions(const QList<Caption>& captions, const QString& searchText)
{
    if (searchText.isEmpty())
        return captions;
    QList<Caption> kept;
    for (const Caption& caption : captions) {
        if (caption.text.contains(searchText, Qt::CaseInsensitive))
            kept.append(caption);
    }
    return kept;
}
