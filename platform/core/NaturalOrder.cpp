/*
 * Compares digit runs as strings instead of converting them to numbers, so runs of any length
 * compare without overflow.
 */
#include "core/NaturalOrder.h"

namespace NaturalOrder {

int compareDigitRuns(const QString& a, qsizetype& i, const QString& b, qsizetype& j)
{
    qsizetype ie = i;
    qsizetype je = j;
    while (ie < a.size() && a[ie].isDigit())
        ++ie;
    while (je < b.size() && b[je].isDigit())
        ++je;
    QString da = a.mid(i, ie - i);
    QString db = b.mid(j, je - j);
    // Leading zeros go but one digit stays, so "000" becomes "0". A shorter run is then smaller
    // ("9" before "10"), and runs of equal length compare digit by digit.
    while (da.size() > 1 && da.startsWith(QLatin1Char('0')))
        da.remove(0, 1);
    while (db.size() > 1 && db.startsWith(QLatin1Char('0')))
        db.remove(0, 1);
    i = ie;
    j = je;
    if (da.size() != db.size())
        return da.size() < db.size() ? -1 : 1;
    const int order = da.compare(db);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}
