#pragma once
// The application's own look (style, dark palette, interface font) for the length of a harness
// run: the harnesses run before the window applies it, and their renders must show what a user
// sees. The previous style, palette and font come back when the scope ends.
#include "CorvelDarkAppearance.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

class AppAppearanceScope {
public:
    AppAppearanceScope()
        : m_style(QApplication::style() ? QApplication::style()->name() : QString())
        , m_palette(QApplication::palette())
        , m_font(QApplication::font())
    {
        corvel::CorvelDarkAppearance::apply(*qApp);
    }
    ~AppAppearanceScope()
    {
        if (!m_style.isEmpty())
            QApplication::setStyle(QStyleFactory::create(m_style));
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }
    AppAppearanceScope(const AppAppearanceScope&) = delete;
    AppAppearanceScope& operator=(const AppAppearanceScope&) = delete;

private:
    QString m_style;
    QPalette m_palette;
    QFont m_font;
};
