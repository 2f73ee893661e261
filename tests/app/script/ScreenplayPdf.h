#pragma once
// Test screenplays drawn into PDF files with QPdfWriter: texts placed at exact positions on A4
// pages (595 x 842 points, one device unit = one point, baselines measured from the top).
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

namespace ScreenplayPdf {

struct Text {
    int page = 0;
    double x = 0;
    double baseline = 0;   // from the top of the page
    QString text;
    double size = 12;
};

inline bool write(const QString& path, const QList<Text>& texts, int pageCount)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0)
            writer.newPage();
        for (const Text& text : texts) {
            if (text.page != page)
                continue;
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setPixelSize(static_cast<int>(text.size));
            painter.setFont(font);
            painter.drawText(QPointF(text.x, text.baseline), text.text);
        }
    }
    return painter.end();
}

// A small screenplay in the usual layout: scene numbers at both margins beside the slug line,
// centred cues, parentheticals, dialogue, a page number and a date header at the top, a
// watermark at the bottom of every page.
class Builder {
public:
    explicit Builder(int pages) : m_pages(pages)
    {
        for (int page = 0; page < pages; ++page) {
            add(page, 60, 40, QStringLiteral("Drehfassung vom 12.03.24 - Produktion Kestrune"), 10);
            if (page > 0)
                add(page, 520, 40, QStringLiteral("%1.").arg(page + 1), 10);
            add(page, 200, 815, QStringLiteral("Vertraulich - nur für das Team"), 10);
        }
    }
    void add(int page, double x, double baseline, const QString& text, double size = 12)
    {
        m_texts.append({ page, x, baseline, text, size });
    }
    // Next line of the current page.
    void line(double x, const QString& text)
    {
        add(m_page, x, m_y, text);
        m_y += 14;
    }
    void gap() { m_y += 14; }
    void newPage()
    {
        ++m_page;
        m_y = 100;
    }
    void scene(const QString& number, const QString& slug)
    {
        gap();
        add(m_page, 40, m_y, number);
        add(m_page, 90, m_y, slug);
        add(m_page, 540, m_y, number);
        m_y += 14;
        gap();
    }
    void action(const QString& text) { line(90, text); }
    void cue(const QString& name) { gap(); line(250, name); }
    void parenthetical(const QString& text) { line(210, text); }
    void dialogue(const QString& text) { line(170, text); }
    int page() const { return m_page; }
    bool write(const QString& path) const { return ScreenplayPdf::write(path, m_texts, m_pages); }

private:
    int m_pages;
    int m_page = 0;
    double m_y = 100;
    QList<Text> m_texts;
};

}
