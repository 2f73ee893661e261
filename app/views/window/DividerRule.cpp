/*
 * A plain widget painted with the kit's divider colour through its palette's window role and
 * background fill.
 */
#include "DividerRule.h"

#include "CorvelColor.h"

#include <QPalette>

QWidget* DividerRule::make(QWidget* parent)
{
    auto* rule = new QWidget(parent);
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, corvel::Color::corvelDivider());
    rule->setPalette(palette);
    return rule;
}
