#pragma once
// The script preview: the screenplay PDF reduced to the pages on which the scenes of the parsed
// lines stand (inverted, white on black), or the parsed lines as text grouped by scene. The page
// search and the page images are made off the main thread.
#include "model/keywords/DialogueKeyword.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QAbstractButton;

class ScriptPreviewSheet : public QWidget {
    Q_OBJECT
public:
    ScriptPreviewSheet(const QList<DialogueKeyword>& keywords, const std::optional<QUrl>& pdfURL, QWidget* parent = nullptr);

    bool showPDF() const { return m_showPDF; }
    void setShowPDF(bool show);
    // The page indices found (empty: the whole document is shown); valid once pagesLoaded().
    const QList<int>& scenePDFPages() const { return m_pages; }
    bool pagesLoaded() const { return m_loaded; }
    // The number of page images shown in the PDF pane.
    int shownPageCount() const { return m_shownPages; }
    // The text list's texts, top to bottom.
    QStringList textListTexts() const;
    QAbstractButton* closeButton() const { return m_close; }
    QWidget* segmentedControl() const { return m_segments; }

    // The pages of the document at the indices (all pages for an empty list), inverted.
    static QList<QImage> pageImages(const QString& path, const QList<int>& indices, double dotsPerInch);

signals:
    void closeRequested();
    void pagesReady();

private:
    void showPages(const QList<QImage>& images);
    void refreshContent();

    QList<DialogueKeyword> m_keywords;
    std::optional<QUrl> m_pdfURL;
    bool m_showPDF = true;
    QList<int> m_pages;
    bool m_loaded = false;
    int m_shownPages = 0;
    QWidget* m_segments = nullptr;
    QAbstractButton* m_pdfButton = nullptr;
    QAbstractButton* m_textButton = nullptr;
    QAbstractButton* m_close = nullptr;
    QStackedWidget* m_content = nullptr;
    QWidget* m_pdfPane = nullptr;
    QWidget* m_pagesColumn = nullptr;
    QWidget* m_textList = nullptr;
};
