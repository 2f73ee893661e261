/*
 * Builds one centred label in a vertical layout; title() reads that label back, so it returns the
 * text the page was created with.
 */
#include "PlaceholderPage.h"

#include "CorvelColor.h"
#include "CorvelTypography.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(title, this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(corvel::corvelFont(22, corvel::CorvelFontWeight::medium).font());
    corvel::setTextColor(m_title, corvel::Color::corvelTextSecondary());
    layout->addWidget(m_title);
}

QString PlaceholderPage::title() const
{
    return m_title->text();
}
