#pragma once
// The application's own look (the kit's dark style, palette and font) for the length of a
// harness run: the harnesses run before the window would apply it, and their pictures should
// show the screens as the user sees them. The previous style, palette and font come back when
// the scope ends.
#include "CorvelDarkAppearance.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

class ScopedAppAppearance {
public:
    ScopedAppAppearance()
        : m_style(QApplication::style() ? QApplication::style()->name() : QString())
        , m_palette(QApplication::palette())
        , m_font(QApplication::font())
    {
        corvel::CorvelDarkAppearance::apply(*qApp);
    }
    ~ScopedAppAppearance()
    {
        if (!m_style.isEmpty())
            QApplication::setStyle(QStyleFactory::create(m_style));
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }
    ScopedAppAppearance(const ScopedAppAppearance&) = delete;
    ScopedAppAppearance& operator=(const ScopedAppAppearance&) = delete;

private:
    QString m_style;
    QPalette m_palette;
    QFont m_font;
};
