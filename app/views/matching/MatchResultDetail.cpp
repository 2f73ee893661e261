/*
 * Shows one MatchResult in a scroll area: a header with the line number, a match-count pill and a
 * status badge, then the script text, then either the matched caption rows or a no-match box, then
 * the best-similarity bar and any notes. rebuild builds a new content widget from scratch each
 * time. It runs at construction, on setResult, when one of several AppState fields changes, and
 * when the showTimecodes setting changes. This view never edits the result itself; removing a
 * match and assigning a caption go through the owner's callbacks, and the owner is expected to
 * update the state that triggers a rebuild.
 */
#include "MatchResultDetail.h"

#include "CorvelColor.h"
#include "CorvelTooltip.h"
#include "CorvelTypography.h"
#include "core/UserDefaults.h"
#include "matchingrun/MatchDetailValues.h"
#include "model/AppState.h"
#include "settings/SettingsKeys.h"
#include "views/components/Typography.h"
#include "views/matching/CaptionPickerSheet.h"
#include "views/matching/MatchColors.h"
#include "views/matching/MatchStatusBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Uses regular weight unless another weight is given.
QFont kitFont(double size, corvel::CorvelFontWeight weight = corvel::CorvelFontWeight::regular)
{
    return corvel::corvelFont(size, weight).font();
}

// Makes the label selectable with the mouse so its text can be copied.
QLabel* text(const QString& value, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(value, parent);
    label->setFont(font);
    corvel::setTextColor(label, color);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A full-width box on a tinted background.
QLabel* tintedBox(const QString& value, const QColor& tint, Qt::Alignment alignment, QWidget* parent,
                  const QColor& textColor = corvel::Color::primary())
{
    auto* label = new QLabel(value, parent);
    label->setFont(Typography::bodyText());
    label->setWordWrap(true);
    label->setAlignment(alignment);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The background is the tint at 10% opacity, and HexArgb keeps that alpha in the style sheet.
    // The text colour is set separately, so a red no-match box can still use secondary text
    // colour.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 12px; }")
                             .arg(corvel::withOpacity(tint, 0.10).name(QColor::HexArgb), textColor.name(QColor::HexArgb)));
    return label;
}

// Puts a secondary-coloured caption above the body; a null body gives a section with only the
// caption.
QWidget* section(const QString& caption, QWidget* body, QWidget* parent, int spacing = 8)
{
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(text(caption, kitFont(12), corvel::Color::corvelTextSecondary(), holder));
    if (body)
        column->addWidget(body);
    return holder;
}
}

MatchResultDetail::MatchResultDetail(AppState& appState, const MatchResult& result, DeleteAction onDeleteMatch,
                                     AssignAction onAssignCaption, QWidget* parent)
    : QScrollArea(parent)
    , m_state(appState)
    , m_result(result)
    , m_onDeleteMatch(std::move(onDeleteMatch))
    , m_onAssignCaption(std::move(onAssignCaption))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName(QStringLiteral("Match details"));
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Only these fields rebuild the view, and they do so even when the change does not concern
    // this result; every other field is ignored.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        switch (field) {
        case F::keywordStore: case F::matchResults: case F::captions: case F::isEventDirectMode:
        case F::eventDirectResult:
            rebuild();
            break;
        default:
            break;
        }
    });
    // Rebuilds so that timecodes are added to or removed from the caption rows.
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == SettingsKeys::showTimecodes)
            rebuild();
    });
    rebuild();
}

void MatchResultDetail::setResult(const MatchResult& result)
{
    // Always rebuilds, even when the new result equals the current one.
    m_result = result;
    rebuild();
}

void MatchResultDetail::rebuild()
{
    // Read on each rebuild, so a settings change takes effect on the next rebuild.
    const bool showTimecodes = UserDefaults::shared().boolValue(SettingsKeys::showTimecodes, true);
    // The widgets these pointers refer to belong to the old content, which is scheduled for
    // deletion below. Resetting them means they only ever point to widgets of the content built
    // now, or stay null for sections it leaves out.
    m_countPill = nullptr;
    m_noMatch = nullptr;
    m_assign = nullptr;
    m_unmatchedCount = nullptr;
    m_best = nullptr;
    m_notes = nullptr;
    m_removeButtons.clear();
    m_rowTexts.clear();

    // Built without a parent; setWidget below gives ownership to the scroll area.
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("detailContent"));
    content->setStyleSheet(QStringLiteral("#detailContent { background: transparent; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(20);

    // Header.
    auto* headerRow = new QHBoxLayout();
    m_header = text(QStringLiteral("Keyword %1").arg(MatchDetailValues::lineNumber(m_result, m_state)),
                    kitFont(14, corvel::CorvelFontWeight::demiBold), corvel::Color::primary(), content);
    headerRow->addWidget(m_header);
    headerRow->addStretch(1);
    // Appears only with two or more matches; a single match shows only the status badge.
    if (m_result.matchCount() >= 2) {
        m_countPill = new QLabel(QStringLiteral("%1 matches").arg(m_result.matchCount()), content);
        m_countPill->setFont(kitFont(12));
        m_countPill->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 4px; padding: 4px 8px; }")
                                       .arg(MatchColors::systemBlue().name()));
        headerRow->addWidget(m_countPill);
    }
    headerRow->addWidget(new MatchStatusBadge(m_result.matchStatus, content));
    column->addLayout(headerRow);

    // Script.
    const QString lineText = MatchDetailValues::lineText(m_result, m_state);
    column->addWidget(section(QStringLiteral("Script"), tintedBox(lineText, MatchColors::systemBlue(), Qt::AlignLeft, content), content));

    if (!m_result.matches.isEmpty()) {
        auto* rows = new QWidget(content);
        auto* rowsColumn = new QVBoxLayout(rows);
        rowsColumn->setContentsMargins(0, 0, 0, 0);
        rowsColumn->setSpacing(8);
        // One row per match, in the order of m_result.matches. For each row, m_rowTexts gets the
        // shown parts joined by spaces in the order clip, timecode, percent; with a clip and
        // timecodes hidden, for example, the entry is "<clip> <percent>".
        for (const CaptionMatch& match : m_result.matches) {
            auto* row = new QWidget(rows);
            row->setObjectName(QStringLiteral("captionRow"));
            row->setAttribute(Qt::WA_StyledBackground);
            row->setStyleSheet(QStringLiteral("#captionRow { background: %1; border-radius: 6px; }")
                                   .arg(corvel::withOpacity(MatchColors::systemGreen(), 0.10).name(QColor::HexArgb)));
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(8, 8, 8, 8);
            rowLayout->setSpacing(8);
            auto* left = new QVBoxLayout();
            left->setSpacing(4);
            auto* first = new QHBoxLayout();
            first->setSpacing(6);
            QStringList shown;
            if (match.caption.clipName) {
                auto* clip = text(*match.caption.clipName, kitFont(12), corvel::Color::corvelTextSecondary(), row);
                first->addWidget(clip);
                shown.append(*match.caption.clipName);
            }
            if (showTimecodes) {
                const QString timecode = MatchDetailValues::displayTimecode(match.caption, m_state);
                first->addWidget(text(timecode, corvel::corvelFont(12, corvel::CorvelFontWeight::medium).font(), corvel::Color::corvelTextSecondary(), row));
                shown.append(timecode);
            }
            first->addStretch(1);
            const QString percent = MatchDetailValues::percentText(match.similarity);
            first->addWidget(text(percent, corvel::corvelFont(12, corvel::CorvelFontWeight::medium).font(),
                                  MatchColors::tierColor(MatchDetailValues::scoreTier(match.similarity)), row));
            shown.append(percent);
            m_rowTexts.append(shown.join(QLatin1Char(' ')));
            left->addLayout(first);
            auto* captionText = text(match.caption.text, kitFont(12), corvel::Color::primary(), row);
            captionText->setWordWrap(true);
            left->addWidget(captionText);
            rowLayout->addLayout(left, 1);
            // A remove button exists only when the owner supplied a delete callback.
            if (m_onDeleteMatch) {
                auto* remove = new QPushButton(row);
                remove->setFlat(true);
                remove->setIcon(MatchColors::symbolIcon(QStringLiteral("xmark.circle.fill"), 18,
                                                        corvel::withOpacity(MatchColors::systemRed(), 0.7)));
                remove->setIconSize(QSize(18, 18));
                remove->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
                remove->setCursor(Qt::PointingHandCursor);
                remove->setAccessibleName(QStringLiteral("Remove this caption match"));
                corvel::CorvelTooltip::install(remove, QStringLiteral("Remove this caption match"));
                // Captures the id by value, because the loop variable and m_result may be gone or
                // replaced by the time the button is clicked.
                const QUuid matchId = match.id;
                connect(remove, &QPushButton::clicked, this, [this, matchId]() {
                    if (m_onDeleteMatch)
                        m_onDeleteMatch(matchId);
                });
                rowLayout->addWidget(remove, 0, Qt::AlignVCenter);
                m_removeButtons.append(remove);
            }
            rowsColumn->addWidget(row);
        }
        // The section title repeats the match count, for example "Matching Captions (3)".
        column->addWidget(section(QStringLiteral("Matching Captions (%1)").arg(m_result.matchCount()), rows, content));
    } else {
        auto* holder = new QWidget(content);
        auto* holderColumn = new QVBoxLayout(holder);
        holderColumn->setContentsMargins(0, 0, 0, 0);
        holderColumn->setSpacing(12);
        m_noMatch = tintedBox(QStringLiteral("No matching caption found"), MatchColors::systemRed(), Qt::AlignCenter, holder,
                              corvel::Color::corvelTextSecondary());
        holderColumn->addWidget(m_noMatch);
        // Unmatched captions are counted only when a manual assign is possible at all.
        const qsizetype unmatched = m_onAssignCaption ? MatchDetailValues::unmatchedCaptions(m_state).size() : 0;
        // With no assign callback, or zero unmatched captions, only the no-match box is shown.
        if (m_onAssignCaption && unmatched > 0) {
            m_assign = new QPushButton(MatchColors::symbolIcon(QStringLiteral("plus.circle"), 13, corvel::Color::primary()),
                                       QStringLiteral("Assign Caption Manually"), holder);
            m_assign->setAccessibleName(QStringLiteral("Assign Caption Manually"));
            connect(m_assign, &QPushButton::clicked, this, &MatchResultDetail::openCaptionPicker);
            holderColumn->addWidget(m_assign, 0, Qt::AlignHCenter);
            m_unmatchedCount = text(QStringLiteral("%1 unmatched captions available").arg(unmatched), kitFont(12),
                                    corvel::Color::corvelTextSecondary(), holder);
            holderColumn->addWidget(m_unmatchedCount, 0, Qt::AlignHCenter);
        }
        column->addWidget(holder);
    }

    // The similarity bar appears only when there is at least one match.
    if (!m_result.matches.isEmpty()) {
        auto* bestRow = new QWidget(content);
        auto* bestLayout = new QHBoxLayout(bestRow);
        bestLayout->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QProgressBar(bestRow);
        bar->setRange(0, 1000);
        // Clamps the value to 0 to 1 and scales it to the 0 to 1000 range, truncating the
        // fraction. For example, 0.873 becomes 873, 1.2 becomes 1000, and -0.1 becomes 0.
        bar->setValue(static_cast<int>(std::clamp(m_result.bestSimilarity, 0.0, 1.0) * 1000));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        bar->setAccessibleName(QStringLiteral("Best similarity"));
        // The bar's colour comes from bestSimilarityTier, while each row's percent uses scoreTier.
        const QColor tint = MatchColors::tierColor(MatchDetailValues::bestSimilarityTier(m_result.bestSimilarity));
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255,255,255,0.12); border: none; border-radius: 3px; }"
                                          "QProgressBar::chunk { background: %1; border-radius: 3px; }")
                               .arg(tint.name()));
        bestLayout->addWidget(bar, 1);
        m_best = text(MatchDetailValues::percentText(m_result.bestSimilarity), corvel::corvelFont(13, corvel::CorvelFontWeight::medium).font(), corvel::Color::primary(), bestRow);
        bestLayout->addWidget(m_best);
        column->addWidget(section(QStringLiteral("Best Similarity Score"), bestRow, content));
    }

    if (m_result.note) {
        m_notes = tintedBox(*m_result.note, MatchColors::systemYellow(), Qt::AlignLeft, content);
        column->addWidget(section(QStringLiteral("Notes"), m_notes, content));
    }
    // Keeps all sections at the top when the content is shorter than the viewport.
    column->addStretch(1);

    // The old content goes when the new one is in place (a click handler may be running in it).
    QWidget* old = takeWidget();
    setWidget(content);
    m_content = content;
    if (old)
        old->deleteLater();
}

CaptionPickerSheet* MatchResultDetail::captionPicker() const
{
    // Returns null once the picker has been destroyed, because QPointer clears itself when its
    // object is deleted.
    return m_picker.data();
}

void MatchResultDetail::openCaptionPicker()
{
    // Only one picker can be open at a time; a second click while it is open does nothing.
    if (m_picker)
        return;
    // The picker's parent is this scroll area, not the content widget, so a rebuild that the
    // assign callback triggers does not delete the open picker.
    auto* picker = new CaptionPickerSheet(
        MatchDetailValues::unmatchedCaptions(m_state), MatchDetailValues::lineText(m_result, m_state),
        [this](const Caption& caption) {
            if (m_onAssignCaption)
                m_onAssignCaption(caption);
            // Closes the picker after reporting the choice. WA_DeleteOnClose then deletes it,
            // m_picker becomes null, and the button can open a new picker.
            if (m_picker)
                m_picker->accept();
        },
        this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker = picker;
    // open() shows the sheet window-modal and returns at once, so the selection arrives later
    // through the callback.
    picker->open();
}
