/*
 * A drop target and "Choose..." button showing either an empty face or the loaded PDF's file name
 * and parse summary. It redraws whenever AppState reports a change to the PDF URL, the scenes, the
 * keyword order or the keyword store. Dragging a PDF over it sets the ScriptParsingScreen's
 * drop-targeted flag, and the screen's change signal lights the glass. A drop copies the first PDF
 * on a worker thread and reports the result through onPDFDropped or onDropFailed.
 * m_isProcessingDrop blocks the button from a drop's start until a failure, or until half a second
 * after a success.
 */
#include "views/scriptintake/PDFScriptDropZone.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "core/MainThreadContext.h"
#include "model/AppState.h"
#include "scriptintake/DroppedPDF.h"
#include "scriptintake/ScriptParsingScreen.h"
#include "views/components/GlassDropZone.h"
#include "views/scriptintake/IntakeViewKit.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFuture>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using corvel::CorvelFontWeight;
namespace Color = corvel::Color;

// Both are held as QPointer, so later signals and callbacks can check that they still exist.
PDFScriptDropZone::PDFScriptDropZone(AppState& appState, ScriptParsingScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_appState(&appState)
    , m_screen(&screen)
{
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Screenplay PDF drop zone"));
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(12);
    stack->setAlignment(Qt::AlignCenter);
    m_icon = IntakeViewKit::symbol(QStringLiteral("doc.text"), 32, Color::corvelTextSecondary(), content);
    m_title = IntakeViewKit::label(QString(), 13, CorvelFontWeight::medium, Color::primary(), content);
    m_subtitle = IntakeViewKit::label(QString(), 12, CorvelFontWeight::regular, Color::corvelTextSecondary(), content);
    for (QLabel* label : { m_title, m_subtitle }) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    m_button = IntakeViewKit::kitButton(QStringLiteral("Choose..."), content);
    connect(m_button, &QAbstractButton::clicked, this, &PDFScriptDropZone::pressButton);
    stack->addWidget(m_icon, 0, Qt::AlignHCenter);
    stack->addWidget(m_title);
    stack->addWidget(m_subtitle);
    stack->addWidget(m_button, 0, Qt::AlignHCenter);

    m_glass = new GlassDropZone(content, true, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_glass);

    // Only these four fields change what refresh draws; any other field is ignored.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        if (field == F::loadedPDFURL || field == F::availableScenes || field == F::keywordOrder || field == F::keywordStore)
            refresh();
    });
    // The highlight follows the screen's flag rather than the drag events directly, so whoever
    // sets isDropTargeted also drives the glass.
    connect(&screen, &ScriptParsingScreen::changed, this, [this](ScriptParsingScreen::Field field) {
        if (field == ScriptParsingScreen::Field::isDropTargeted && m_screen)
            m_glass->setDropTargeted(m_screen->isDropTargeted());
    });
    refresh();
}

bool PDFScriptDropZone::showsLoadedFace() const
{
    return m_appState && m_appState->loadedPDFURL().has_value();
}

QString PDFScriptDropZone::fileNameText() const
{
    // With no PDF loaded, the title holds "Drop PDF Here", so an empty string is returned instead.
    return showsLoadedFace() ? m_title->text() : QString();
}

QString PDFScriptDropZone::statusText() const
{
    return m_subtitle->text();
}

void PDFScriptDropZone::refresh()
{
    if (!m_appState)
        return;
    auto* icon = static_cast<corvel::CorvelIconImage*>(m_icon);
    if (const OptionalUrl url = m_appState->loadedPDFURL()) {
        // The number of parsed lines decides the icon. With one or more, it is a filled icon in
        // the accent colour. With none, an outline icon in orange marks a PDF that yielded no
        // lines.
        const qsizetype count = m_appState->keywordOrder().size();
        icon->setName(count >= 1 ? QStringLiteral("doc.text.fill") : QStringLiteral("doc.text"));
        icon->setTint(count >= 1 ? Color::corvelAccent() : Color::orange());
        m_title->setFont(corvel::corvelFont(12, CorvelFontWeight::regular).font());
        m_title->setText(QFileInfo(url->toLocalFile()).fileName());
        // Caps the file name at two lines plus 2 pixels, so a long name wraps without growing the
        // zone. The empty face lifts the cap again.
        m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 2);
        m_subtitle->setText(DroppedPDF::displayText(count, m_appState->availableScenes()));
        m_button->setText(QStringLiteral("Change..."));
        m_button->setAccessibleName(QStringLiteral("Change..."));
    } else {
        icon->setName(QStringLiteral("doc.text"));
        icon->setTint(Color::corvelTextSecondary());
        m_title->setFont(corvel::corvelFont(13, CorvelFontWeight::medium).font());
        m_title->setText(QStringLiteral("Drop PDF Here"));
        m_title->setMaximumHeight(QWIDGETSIZE_MAX);
        m_subtitle->setText(QStringLiteral("Screenplay PDF"));
        m_button->setText(QStringLiteral("Choose..."));
        m_button->setAccessibleName(QStringLiteral("Choose..."));
    }
}

void PDFScriptDropZone::pressButton()
{
    // Ignored while a drop is being processed or a drag hovers. Otherwise it only asks the screen
    // to show its file picker.
    if (m_isProcessingDrop || !m_screen || m_screen->isDropTargeted())
        return;
    m_screen->setShowingFilePicker(true);
}

// One local URL ending in ".pdf", in any letter case, is enough. For example, "a.txt" plus "B.PDF"
// yields true, while a remote URL never counts.
bool PDFScriptDropZone::carriesPDF(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void PDFScriptDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    // Without accepting in dragEnterEvent, Qt sends this widget no drop for the drag, so non-PDF
    // drags are refused here.
    if (!carriesPDF(event->mimeData()))
        return;
    event->acceptProposedAction();
    if (m_screen)
        m_screen->setIsDropTargeted(true);
}

void PDFScriptDropZone::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    if (m_screen)
        m_screen->setIsDropTargeted(false);
}

void PDFScriptDropZone::dropEvent(QDropEvent* event)
{
    // Cleared first, so the highlight goes away even when the drop is rejected just below.
    if (m_screen)
        m_screen->setIsDropTargeted(false);
    if (!carriesPDF(event->mimeData()))
        return;
    // Collects the same local PDF paths that carriesPDF tested, in drop order. dropFiles uses only
    // the first.
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    dropFiles(paths);
}

void PDFScriptDropZone::dropFiles(const QStringList& paths)
{
    // An empty list does nothing and leaves m_isProcessingDrop untouched.
    if (paths.isEmpty())
        return;
    m_isProcessingDrop = true;
    const QString source = paths.first(); // further items of the same drop are ignored
    // The continuation may run after this widget is destroyed. The QPointer lets it return instead
    // of touching freed memory.
    QPointer<PDFScriptDropZone> self(this);
    // The copy runs on the thread pool. The continuation runs in the context from
    // mainThreadContext(this), where it changes widget state and calls the callbacks.
    QtConcurrent::run([source]() { return DroppedPDF::copyToPrivateTemp(source); })
        .then(mainThreadContext(this), [self](const DroppedPDF::Copy& copy) {
            if (!self)
                return;
            // On failure, the flag clears at once and only the error text is passed on;
            // onPDFDropped is not called.
            if (copy.error) {
                self->m_isProcessingDrop = false;
                if (self->m_onDropFailed)
                    self->m_onDropFailed(*copy.error);
                return;
            }
            if (self->m_onPDFDropped)
                self->m_onPDFDropped(copy.path);
            // After a hand-off, the flag stays set 500 ms longer, so a button press right after
            // the drop is ignored. The timer is bound to self, so it does not fire after
            // destruction.
            QTimer::singleShot(500, self, [self]() {
                if (self)
                    self->m_isProcessingDrop = false;
            });
        });
}
