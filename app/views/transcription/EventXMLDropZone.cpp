/*
 * Decides what a drag carries and renders the intake panel. chooseDrop is the one decision used
 * both when a drag enters (acceptsDrag) and when it drops (handleDrop), so the highlight and the
 * outcome agree. handleDrop forwards the chosen text or file through the callbacks one turn of the
 * event loop later. rebuild tears down and recreates the panel's contents whenever the loaded
 * file, the clip count or an AppState field behind statusLine changes. statusLine turns those
 * fields into the colour-coded row shown under the file name.
 */
#include "views/transcription/EventXMLDropZone.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelStyledButton.h"
#include "core/Log.h"
#include "model/AppState.h"
#include "views/components/GlassDropZone.h"
#include "views/transcription/TranscriptionWidgets.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace TW = TranscriptionWidgets;

namespace {
// Covers the two generic XML MIME types plus the platform's type identifier for XML.
bool isXMLFormat(const QString& format)
{
    return format == QLatin1String("application/xml") || format == QLatin1String("text/xml")
        || format == QLatin1String("public.xml");
}
}

EventXMLDropZone::DropChoice EventXMLDropZone::chooseDrop(const QMimeData& data)
{
    // The checks run in priority order and the first match returns; a drag that matches none comes
    // back as notTaken.
    DropChoice choice;
    // The editing application's XML, as text, anywhere in the drag.
    const QStringList formats = data.formats();
    for (const QString& format : formats) {
        // Only text-like formats are read in this pass, and binary formats are never decoded.
        if (!(format.startsWith(QLatin1String("text/")) || isXMLFormat(format)
              || format == QLatin1String("com.apple.finalcutpro.xml")))
            continue;
        // A URL list is text too, but files are handled by the next pass.
        if (format == QLatin1String("text/uri-list"))
            continue;
        const QByteArray bytes = data.data(format);
        const QString text = QString::fromUtf8(bytes);
        // Decoding and re-encoding must give back the same bytes. Data that is not valid UTF-8,
        // where decoding would insert replacement characters, is therefore not taken as XML text
        // even if it contains "<fcpxml".
        if (text.contains(QLatin1String("<fcpxml")) && text.toUtf8() == bytes) {
            choice.kind = DropChoice::Kind::fcpxmlText;
            choice.text = text;
            return choice;
        }
    }
    // Then a file.
    if (data.hasUrls()) {
        // Only the first local file decides: a drag of three files takes the first and ignores the
        // rest, and non-local URLs are skipped.
        for (const QUrl& url : data.urls()) {
            if (!url.isLocalFile())
                continue;
            // The suffix is compared case-insensitively, so "Main.FCPBundle" is refused too. Any
            // other file, whatever its suffix, is handed on for the intake to judge.
            if (QFileInfo(url.path()).suffix().toLower() == QLatin1String("fcpbundle")) {
                choice.kind = DropChoice::Kind::refusedLibrary;
                choice.url = url;
                return choice;
            }
            choice.kind = DropChoice::Kind::fileURL;
            choice.url = url;
            return choice;
        }
    }
    // Then any other XML: the chooser opens.
    for (const QString& format : formats) {
        if (isXMLFormat(format)) {
            choice.kind = DropChoice::Kind::openChooser;
            return choice;
        }
    }
    // Plain text that looks like an XML document but failed the first pass also opens the chooser.
    if (data.hasText() && data.text().trimmed().startsWith(QLatin1String("<?xml"))) {
        choice.kind = DropChoice::Kind::openChooser;
        return choice;
    }
    return choice;
}

bool EventXMLDropZone::acceptsDrag(const QMimeData& data)
{
    // Runs the full decision on every drag enter, including reading the dragged data.
    return chooseDrop(data).kind != DropChoice::Kind::notTaken;
}

std::optional<EventXMLDropZone::StatusLine> EventXMLDropZone::statusLine(const AppState& appState)
{
    // Nothing is shown outside event-direct mode or before any captions exist.
    if (!appState.isEventDirectMode() || appState.captions().isEmpty())
        return std::nullopt;
    // Staleness wins over the counts: stale captions show only the warning, whatever failed or was
    // skipped.
    if (appState.eventDirectCaptionsAreStale())
        return StatusLine {StatusLine::Kind::stale,
                           QStringLiteral("These captions were made by an older version with a sound-sync bug — run "
                                          "“Transcribe Clips” again, then Matching, before exporting.")};
    const qsizetype C = appState.captions().size();
    const qsizetype F = appState.failedTranscriptionGroups().size();
    const qsizetype S = appState.skippedTranscriptionGroups().size();
    // Singular or plural is chosen for each count. C = 120, F = 2 and S = 1 give "Transcription
    // incomplete — 120 captions, 2 clips failed (1 clip without audio skipped)"; with F = 0 and S
    // = 0 the text is "Transcription complete — 120 captions".
    QString skipped;
    if (S > 0)
        skipped = QStringLiteral(" (") + QString::number(S) + QStringLiteral(" clip") + (S == 1 ? QString() : QStringLiteral("s"))
            + QStringLiteral(" without audio skipped)");
    if (F == 0)
        return StatusLine {StatusLine::Kind::complete,
                           QStringLiteral("Transcription complete — ") + QString::number(C) + QStringLiteral(" captions") + skipped};
    return StatusLine {StatusLine::Kind::incomplete,
                       QStringLiteral("Transcription incomplete — ") + QString::number(C) + QStringLiteral(" captions, ")
                           + QString::number(F) + QStringLiteral(" clip") + (F == 1 ? QString() : QStringLiteral("s"))
                           + QStringLiteral(" failed") + skipped};
}

EventXMLDropZone::EventXMLDropZone(AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_state(&appState)
{
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Event drop zone"));
    // m_content is handed to GlassDropZone, which draws the frame and the drop highlight around
    // it; rebuild only ever touches m_stack inside it.
    m_content = new QWidget();
    m_stack = new QVBoxLayout(m_content);
    m_stack->setContentsMargins(16, 16, 16, 16);
    m_stack->setSpacing(12);
    m_zone = new GlassDropZone(m_content, true, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_zone);
    setMaximumSize(500, 300);
    // Rebuilds on the fields that statusLine reads and on those that can change caption staleness,
    // so the status row follows a run live.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        if (field == F::isEventDirectMode || field == F::captions || field == F::failedTranscriptionGroups
            || field == F::skippedTranscriptionGroups || field == F::eventDirectCaptionsGeometryVersion
            || field == F::eventDirectCaptions)
            rebuild();
    });
    rebuild();
}

bool EventXMLDropZone::isDropTargeted() const { return m_zone->isDropTargeted(); }

// Both setters rebuild at once; a nullopt URL returns the panel to its instructions.
void EventXMLDropZone::setLoadedURL(const std::optional<QUrl>& url)
{
    m_loadedURL = url;
    rebuild();
}

void EventXMLDropZone::setClipCount(int count)
{
    m_clipCount = count;
    rebuild();
}

void EventXMLDropZone::rebuild()
{
    // Everything is recreated from scratch, so the buttons made below are new objects each time
    // and their connections go with them.
    TW::clearLayout(m_stack);
    // This stretch and the one at the end centre the content vertically.
    m_stack->addStretch(1);
    const QColor secondary = corvel::Color::corvelTextSecondary();
    auto centred = [](QLabel* l) {
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    if (!m_loadedURL) {
        m_stack->addWidget(TW::symbol(QStringLiteral("film.stack"), 48, secondary), 0, Qt::AlignHCenter);
        m_stack->addWidget(centred(TW::label(QStringLiteral("Drop FCP Event Here"), 14, CorvelFontWeight::demiBold,
                                             corvel::Color::white())));
        QLabel* help = TW::label(QString(), 12, CorvelFontWeight::regular, secondary);
        help->setTextFormat(Qt::RichText);
        help->setText(QStringLiteral("A single <b>Event</b> from Final Cut Pro — not a Library, not a Timeline/Autosequence."));
        m_stack->addWidget(centred(help));
        m_stack->addWidget(centred(TW::label(QStringLiteral("Sync your clips in FCP first — as sync clips and/or multicam clips."),
                                             12, CorvelFontWeight::regular, corvel::withOpacity(secondary, 0.75))));
        auto* orLabel = TranscriptionWidgets::plainLabel(QStringLiteral("or"));
        corvel::setTextColor(orLabel, secondary);
        m_stack->addWidget(centred(orLabel));
        auto* choose = TW::kitButton(QStringLiteral("Choose File..."));
        // The callback is read at click time, so setOnChooseFile may be called after the panel is
        // built.
        connect(choose, &QAbstractButton::clicked, this, [this]() {
            if (m_onChoose)
                m_onChoose();
        });
        m_stack->addWidget(choose, 0, Qt::AlignHCenter);
        m_stack->addStretch(1);
        return;
    }
    m_stack->addWidget(TW::symbol(QStringLiteral("film.stack"), 48, corvel::Color::corvelAccent()), 0, Qt::AlignHCenter);
    m_stack->addWidget(centred(TW::label(QFileInfo(m_loadedURL->path()).fileName(), 14, CorvelFontWeight::demiBold,
                                         corvel::Color::white())));
    // A count of zero, the default, hides this line.
    if (m_clipCount >= 1)
        m_stack->addWidget(centred(TW::label(QString::number(m_clipCount) + QStringLiteral(" clips found"), 12,
                                             CorvelFontWeight::regular, secondary)));
    if (m_state) {
        if (const std::optional<StatusLine> status = statusLine(*m_state)) {
            // Only a complete status is green; incomplete and stale both use orange with the
            // warning triangle.
            const QColor colour = status->kind == StatusLine::Kind::complete ? corvel::Color::green() : corvel::Color::orange();
            auto* row = new QWidget();
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(8);
            rowLayout->addWidget(TW::symbol(status->kind == StatusLine::Kind::complete ? QStringLiteral("checkmark.circle.fill")
                                                                                      : QStringLiteral("exclamationmark.triangle.fill"),
                                            12, colour),
                                 0, Qt::AlignVCenter);
            QLabel* text = TW::label(status->text, 12, CorvelFontWeight::regular, colour);
            text->setAccessibleName(QStringLiteral("Transcription status"));
            rowLayout->addWidget(text, 1);
            m_stack->addWidget(row);
        }
    }
    auto* choose = TW::kitButton(QStringLiteral("Choose Different File..."));
    connect(choose, &QAbstractButton::clicked, this, [this]() {
        if (m_onChoose)
            m_onChoose();
    });
    m_stack->addWidget(choose, 0, Qt::AlignHCenter);
    m_stack->addStretch(1);
}

bool EventXMLDropZone::handleDrop(const QMimeData& data)
{
    const DropChoice choice = chooseDrop(data);
    // The callbacks run after dropEvent returns, so the drag session has ended before the intake
    // loads anything. self guards the deferred call in case the panel is destroyed in the
    // meantime.
    QPointer<EventXMLDropZone> self(this);
    switch (choice.kind) {
    case DropChoice::Kind::fcpxmlText:
        QTimer::singleShot(0, this, [self, text = choice.text]() {
            if (self && self->m_onText)
                self->m_onText(text);
        });
        return true;
    case DropChoice::Kind::fileURL:
        QTimer::singleShot(0, this, [self, url = choice.url]() {
            if (self && self->m_onFile)
                self->m_onFile(url);
        });
        return true;
    // A library bundle is still reported as taken, so the drop is accepted but nothing loads; only
    // the log line records it.
    case DropChoice::Kind::refusedLibrary:
        printStdout(QStringLiteral("[EventDropZone] Rejected .fcpbundle - drop it on Target Library instead"));
        return true;
    case DropChoice::Kind::openChooser:
        // Unlike text and files, the chooser request is made synchronously, inside the drop.
        if (m_onChoose)
            m_onChoose();
        return true;
    case DropChoice::Kind::notTaken:
        break;
    }
    return false;
}

void EventXMLDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    // Leaving the event ignored refuses the drag, so no drop event follows for it.
    if (acceptsDrag(*event->mimeData())) {
        m_zone->setDropTargeted(true);
        event->acceptProposedAction();
    }
}

void EventXMLDropZone::dragLeaveEvent(QDragLeaveEvent*) { m_zone->setDropTargeted(false); }

void EventXMLDropZone::dropEvent(QDropEvent* event)
{
    // The highlight is cleared here as well as on leave, because a completed drop is not followed
    // by a leave event.
    m_zone->setDropTargeted(false);
    if (handleDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}
