/*
 * Shows a black two-pane preview in a stacked widget. Index 0 is a scrolling column of PDF page
 * images, and index 1 is a scrolling list of character and dialogue labels grouped under scene
 * headings. The text list is built at once from the keywords. The PDF pane starts empty: when a
 * PDF URL is given, a worker thread finds the scene pages and renders them. The main-thread
 * continuation then fills the pane, sets m_loaded and emits pagesReady. Without a URL the mode
 * buttons are hidden, the text pane is the only one ever shown, and the sheet counts as loaded
 * immediately.
 */
#include "views/scriptintake/ScriptPreviewSheet.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "core/MainThreadContext.h"
#include "pdf/PDFTextDocument.h"
#include "scriptintake/ScriptPreviewPages.h"
#include "views/scriptintake/IntakeViewKit.h"

#include <QButtonGroup>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using corvel::CorvelFontWeight;
namespace Color = corvel::Color;

namespace {

QFont monoFont(double size, bool bold)
{
    QFont font(corvel::monospacedFamily());
    // The style hint makes Qt fall back to some monospace font if the chosen family is missing.
    font.setStyleHint(QFont::Monospace);
    corvel::setKitPointSize(font, size);
    font.setBold(bold);
    return font;
}

}

// This runs on the worker thread and touches no widget. A document that fails to open gives an
// empty list. An empty index list means every page, so a 3-page document renders 0, 1 and 2.
// Out-of-range indices and pages that fail to render are skipped, so the result can be shorter
// than the list asked for.
QList<QImage> ScriptPreviewSheet::pageImages(const QString& path, const QList<int>& indices, double dotsPerInch)
{
    QList<QImage> images;
    const std::unique_ptr<PDFTextDocument> document = PDFTextDocument::open(path);
    if (!document)
        return images;
    QList<int> pages = indices;
    if (pages.isEmpty()) {
        for (int i = 0; i < document->pageCount(); ++i)
            pages.append(i);
    }
    for (int index : std::as_const(pages)) {
        if (index < 0 || index >= document->pageCount())
            continue;
        QImage image = document->pageImage(index, dotsPerInch);
        if (image.isNull())
            continue;
        // The image is converted to RGB32 before inverting so the colour channels are flipped on a
        // known format; white paper then becomes black behind white text, matching the sheet's
        // background.
        image = image.convertToFormat(QImage::Format_RGB32);
        image.invertPixels();
        images.append(image);
    }
    return images;
}

ScriptPreviewSheet::ScriptPreviewSheet(const QList<DialogueKeyword>& keywords, const std::optional<QUrl>& pdfURL,
                                       QWidget* parent)
    : QWidget(parent)
    , m_keywords(keywords)
    , m_pdfURL(pdfURL)
{
    setMinimumSize(700, 600);
    // Without autofill the black Window colour in the palette would not be painted.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->addWidget(IntakeViewKit::label(QStringLiteral("Script Preview"), 16, CorvelFontWeight::demiBold, Color::white(), this));
    header->addStretch(1);
    m_segments = new QWidget(this);
    auto* segmentRow = new QHBoxLayout(m_segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    auto* group = new QButtonGroup(m_segments);
    m_pdfButton = new QPushButton(QStringLiteral("PDF"), m_segments);
    m_textButton = new QPushButton(QStringLiteral("Text"), m_segments);
    for (QAbstractButton* button : { m_pdfButton, m_textButton }) {
        button->setCheckable(true);
        button->setAccessibleName(button->text());
        // The button group makes PDF and Text mutually exclusive.
        group->addButton(button);
        segmentRow->addWidget(button);
    }
    m_segments->setFixedWidth(120);
    m_pdfButton->setChecked(true);
    connect(m_pdfButton, &QAbstractButton::clicked, this, [this]() { setShowPDF(true); });
    connect(m_textButton, &QAbstractButton::clicked, this, [this]() { setShowPDF(false); });
    // The PDF/Text switch only makes sense when a PDF exists.
    m_segments->setVisible(m_pdfURL.has_value());
    header->addWidget(m_segments);
    auto* close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setIcon(QIcon(QPixmap::fromImage(corvel::CorvelIcon::render(corvel::CorvelIcon::SourceKind::sfSymbol,
                                                                         QStringLiteral("xmark.circle.fill"), 20,
                                                                         QColor(142, 142, 147), 2.0))));
    close->setIconSize(QSize(20, 20));
    close->setToolTip(QStringLiteral("Close preview"));
    close->setAccessibleName(QStringLiteral("Close preview"));
    connect(close, &QToolButton::clicked, this, &ScriptPreviewSheet::closeRequested);
    m_close = close;
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(IntakeViewKit::divider(this));

    // The PDF pane is added first and the text list second; refreshContent() relies on the indices
    // 0 and 1.
    m_content = new QStackedWidget(this);
    // The PDF pane.
    auto* pdfScroll = new QScrollArea(m_content);
    pdfScroll->setWidgetResizable(true);
    pdfScroll->setFrameShape(QFrame::NoFrame);
    pdfScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: black; }"));
    // The column has no parent here; setWidget() takes ownership of it.
    m_pagesColumn = new QWidget;
    auto* pagesLayout = new QVBoxLayout(m_pagesColumn);
    pagesLayout->setContentsMargins(8, 8, 8, 8);
    pagesLayout->setSpacing(8);
    pagesLayout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pdfScroll->setWidget(m_pagesColumn);
    m_pdfPane = pdfScroll;
    m_content->addWidget(m_pdfPane);

    // The text list.
    auto* textScroll = new QScrollArea(m_content);
    textScroll->setWidgetResizable(true);
    textScroll->setFrameShape(QFrame::NoFrame);
    textScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: black; }"));
    m_textList = new QWidget;
    auto* scenes = new QVBoxLayout(m_textList);
    scenes->setContentsMargins(16, 16, 16, 16);
    scenes->setSpacing(24);
    // Each scene heading is followed by a scan over all keywords, so lines keep their original
    // order within the scene.
    for (const QString& scene : ScriptPreviewPages::scenes(m_keywords)) {
        auto* block = new QVBoxLayout;
        block->setSpacing(12);
        auto* heading = new QLabel(QStringLiteral("SCENE ") + scene, m_textList);
        heading->setFont(monoFont(14, true));
        // Plain text keeps script text from being read as rich-text markup.
        heading->setTextFormat(Qt::PlainText);
        heading->setContentsMargins(0, 0, 0, 4);
        corvel::setTextColor(heading, Qt::yellow);
        block->addWidget(heading);
        for (const DialogueKeyword& line : std::as_const(m_keywords)) {
            if (line.sceneNumber != scene)
                continue;
            auto* entry = new QVBoxLayout;
            entry->setSpacing(2);
            auto* character = new QLabel(line.character, m_textList);
            character->setFont(monoFont(12, true));
            character->setTextFormat(Qt::PlainText);
            corvel::setTextColor(character, Qt::cyan);
            auto* dialogue = new QLabel(line.dialogue, m_textList);
            dialogue->setFont(monoFont(13, false));
            dialogue->setTextFormat(Qt::PlainText);
            dialogue->setWordWrap(true);
            dialogue->setTextInteractionFlags(Qt::TextSelectableByMouse);
            corvel::setTextColor(dialogue, Qt::white);
            entry->addWidget(character);
            entry->addWidget(dialogue);
            block->addLayout(entry);
        }
        scenes->addLayout(block);
    }
    scenes->addStretch(1);
    textScroll->setWidget(m_textList);
    m_content->addWidget(textScroll);
    column->addWidget(m_content, 1);
    // The first pane is PDF when a URL exists and text otherwise.
    refreshContent();

    if (!m_pdfURL) {
        m_loaded = true;
        return;
    }
    const QString path = m_pdfURL->toLocalFile();
    const QStringList sceneKeys = ScriptPreviewPages::scenes(m_keywords);
    QPointer<ScriptPreviewSheet> self(this);
    // The worker gets the path and the scene keys by value and never touches this widget.
    QtConcurrent::run([path, sceneKeys]() {
        const QList<int> pages = ScriptPreviewPages::findScenePages(sceneKeys, path);
        // The found page indices are passed straight on; an empty result therefore renders the
        // whole document.
        return qMakePair(pages, pageImages(path, pages, 110));
    }).then(mainThreadContext(this), [self](const QPair<QList<int>, QList<QImage>>& found) {
        // The continuation is skipped if the sheet was destroyed while the work ran.
        if (!self)
            return;
        self->m_pages = found.first;
        self->showPages(found.second);
        self->m_loaded = true;
        emit self->pagesReady();
    });
}

void ScriptPreviewSheet::setShowPDF(bool show)
{
    m_showPDF = show;
    // Both buttons are set explicitly so that calls from code keep the switch in step with the
    // pane.
    m_pdfButton->setChecked(show);
    m_textButton->setChecked(!show);
    refreshContent();
}

void ScriptPreviewSheet::refreshContent()
{
    // The PDF pane needs both the choice and a URL; for example, showPDF true with no URL still
    // gives index 1.
    m_content->setCurrentIndex(m_showPDF && m_pdfURL ? 0 : 1);
}

void ScriptPreviewSheet::showPages(const QList<QImage>& images)
{
    // The old page labels are cleared before refilling, so calling this twice does not duplicate
    // pages.
    IntakeViewKit::clear(m_pagesColumn->layout());
    for (const QImage& image : images) {
        auto* page = new QLabel(m_pagesColumn);
        // Pages are scaled once, to the sheet width minus 48 but never below 200: a width of 700
        // gives 652, and a width of 220 gives 200. A later resize does not rescale them.
        page->setPixmap(QPixmap::fromImage(image.scaledToWidth(std::max(200, width() - 48), Qt::SmoothTransformation)));
        page->setAccessibleName(QStringLiteral("Script page"));
        m_pagesColumn->layout()->addWidget(page);
        // The labels are added after the column may already be visible, so they are shown
        // explicitly.
        page->show();
    }
    m_shownPages = int(images.size());
}

QStringList ScriptPreviewSheet::textListTexts() const
{
    QStringList texts;
    // All labels are direct children of m_textList, created heading, character, dialogue in
    // display order, so the search returns them top to bottom.
    for (const QLabel* label : m_textList->findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}
