/*
 * Installs the kit tooltip on a control and, for a button with visible text, sets its accessible
 * name and description from its label and the tooltip.
 */
#include "WindowTooltip.h"

#include "CorvelTooltip.h"

#include <QAbstractButton>

namespace WindowTooltip {

void attach(QWidget* control, const QString& text)
{
    if (!control)
        return;
    corvel::CorvelTooltip::install(control, text, std::nullopt, corvel::CorvelEdge::bottom);
    // A widget that is not a button gets an empty label, so it returns below just like a button
    // without text.
    const auto* button = qobject_cast<const QAbstractButton*>(control);
    const QString label = button ? button->text() : QString();
    if (label.isEmpty())
        return; // the kit names it by the tooltip
    control->setAccessibleName(label);
    control->setAccessibleDescription(text);
}

} // namespace WindowTooltip
