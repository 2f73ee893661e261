/*
 * Shows a status as a fixed-size label whose text is the status's raw value, white on the status
 * colour. The style sheet is built once at construction, and the stored status never changes
 * afterwards.
 */
#include "MatchStatusBadge.h"

#include "CorvelTypography.h"
#include "views/matching/MatchColors.h"

MatchStatusBadge::MatchStatusBadge(MatchStatus status, QWidget* parent)
    : QLabel(MatchStatusRaw::rawValue(status), parent)
    , m_status(status)
{
    setFont(corvel::corvelFont(12, corvel::CorvelFontWeight::regular).font());
    setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 8px; padding: 4px 8px; }")
                      .arg(backgroundColor(status).name()));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Status: ") + text());
}

QColor MatchStatusBadge::backgroundColor(MatchStatus status)
{
    return MatchColors::statusColor(status);
}
