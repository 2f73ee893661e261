#pragma once
// A rule filled with the kit's divider colour; the caller fixes its size.
#include <QWidget>

namespace DividerRule {
QWidget* make(QWidget* parent);
}
