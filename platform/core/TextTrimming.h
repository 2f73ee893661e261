#pragma once
// Trimming that differs from QString::trimmed(): only spaces and tabs count, so line breaks
// and other white space stay.
#include <QString>

namespace TextTrimming {

QString trimSpacesAndTabs(const QString& text);

}
