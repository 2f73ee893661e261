/*
 * Lets the user split one dialogue line, either after chosen sentences or at character positions.
 * The constructor builds the title, the original dialogue, a two-button mode switch and an empty
 * mode panel. rebuildModePanel() fills that panel for the current mode, including a line edit
 * whose text is kept in m_splitText. ScriptSplitPoints does the counting, sentence detection,
 * validation and point calculation. This widget only keeps the Split button's state in line with
 * those results and passes the computed points to onSplit. The close button, Cancel and Escape all
 * go to onCancel; the sheet never closes itself.
 */
#include "views/scriptintake/ScriptSplitKeywordSheet.h"

#include "CorvelColor.h"
#include "CorvelGlass.h"
#include "CorvelStatusComponents.h"
#include "CorvelTooltip.h"
#include "views/scriptintake/ClassicListKit.h"
#include "views/scriptintake/IntakeViewKit.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace Color = corvel::Color;
using ScriptSplitPoints::SplitMode;

ScriptSplitKeywordSheet::ScriptSplitKeywordSheet(const DialogueKeyword& keyword,
                                                 std::function<void(const QList<qsizetype>&)> onSplit,
                                                 std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent)
    , m_keyword(keyword)
    , m_onSplit(std::move(onSplit))
    , m_onCancel(std::move(onCancel))
{
    setFixedSize(500, 480);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(38, 38, 40));
    setPalette(palette);
    setAccessibleName(QStringLiteral("Split Script Line"));

    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    titleRow->addStretch(1);
    // The title carries the keyword's number so the user can tell which line is being split.
    m_title = ClassicListKit::label(QStringLiteral("Split Script Line #%1").arg(keyword.number), 14,
                                    CorvelFontWeight::demiBold, Color::primary(), this);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    QToolButton* close = ClassicListKit::symbolButton(QStringLiteral("xmark.circle.fill"), 18, Color::corvelTextSecondary(),
                                                      QStringLiteral("Close (Escape)"), this);
    titleRow->addWidget(close);
    column->addLayout(titleRow);
    connect(close, &QToolButton::clicked, this, &ScriptSplitKeywordSheet::cancel);

    column->addWidget(ClassicListKit::label(QStringLiteral("Character: ") + keyword.character, 13, CorvelFontWeight::medium,
                                            Color::corvelTextSecondary(), this));

    auto* box = new corvel::CorvelGlassBackground(corvel::CorvelGlassKind::standard, 14, 0.45, this);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 12, 12, 12);
    boxColumn->setSpacing(8);
    boxColumn->addWidget(new corvel::CorvelSectionHeader(
        QStringLiteral("Original Dialogue (%1 characters)").arg(ScriptSplitPoints::characterCount(keyword.dialogue)), box));
    QLabel* dialogue = ClassicListKit::label(keyword.dialogue, 14, CorvelFontWeight::regular, Color::primary(), box);
    dialogue->setWordWrap(true);
    boxColumn->addWidget(dialogue);
    column->addWidget(box);
    column->addWidget(IntakeViewKit::divider(this));

    auto* segments = new QWidget(this);
    segments->setAccessibleName(QStringLiteral("Split Mode"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    auto* group = new QButtonGroup(segments);
    m_sentenceSegment = new QPushButton(ScriptSplitPoints::label(SplitMode::bySentence), segments);
    m_positionSegment = new QPushButton(ScriptSplitPoints::label(SplitMode::byPosition), segments);
    for (QPushButton* segment : { m_sentenceSegment, m_positionSegment }) {
        segment->setCheckable(true);
        // Turning autoDefault off keeps Enter from pressing a mode button when it has focus; Split
        // stays the default button.
        segment->setAutoDefault(false);
        group->addButton(segment);
        segmentRow->addWidget(segment, 1);
    }
    m_sentenceSegment->setChecked(true);
    column->addWidget(segments);
    connect(m_sentenceSegment, &QPushButton::clicked, this, [this]() { setSplitMode(SplitMode::bySentence); });
    connect(m_positionSegment, &QPushButton::clicked, this, [this]() { setSplitMode(SplitMode::byPosition); });

    m_modePanel = new QWidget(this);
    m_modeColumn = new QVBoxLayout(m_modePanel);
    m_modeColumn->setContentsMargins(0, 0, 0, 0);
    m_modeColumn->setSpacing(8);
    column->addWidget(m_modePanel);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    // kitButton may return a widget that is not a QPushButton; the cast then gives null and a
    // plain button is made instead.
    m_cancel = qobject_cast<QPushButton*>(IntakeViewKit::kitButton(QStringLiteral("Cancel"), this));
    if (!m_cancel)
        m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_split = new QPushButton(QStringLiteral("Split"), this);
    m_split->setAccessibleName(QStringLiteral("Split"));
    m_split->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_split);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &ScriptSplitKeywordSheet::cancel);
    connect(m_split, &QPushButton::clicked, this, &ScriptSplitKeywordSheet::split);

    // First showing: a dialogue of one sentence starts in position mode.
    if (sentenceCount() < 2)
        setSplitMode(SplitMode::byPosition);
    else
        rebuildModePanel();
}

qsizetype ScriptSplitKeywordSheet::sentenceCount() const
{
    // The dialogue is split into sentences again on every call, nothing is cached.
    return ScriptSplitPoints::splitIntoSentences(m_keyword.dialogue).size();
}

bool ScriptSplitKeywordSheet::canSplit() const
{
    // Whether a split is possible depends only on the dialogue and the mode, not on the typed
    // text; callers check for empty text themselves.
    return ScriptSplitPoints::canSplit(m_keyword.dialogue, m_splitMode);
}

QList<qsizetype> ScriptSplitKeywordSheet::calculateSplitPoints() const
{
    // The typed text is read according to the mode, for example "1,2" as sentence numbers or as
    // character positions.
    return ScriptSplitPoints::calculateSplitPoints(m_keyword.dialogue, m_splitText, m_splitMode);
}

void ScriptSplitKeywordSheet::setSplitMode(SplitMode mode)
{
    m_splitMode = mode;
    // The typed text is cleared because the same number means different things in each mode: "2"
    // is after sentence 2 in one and character 2 in the other.
    m_splitText.clear();
    m_sentenceSegment->setChecked(mode == SplitMode::bySentence);
    m_positionSegment->setChecked(mode == SplitMode::byPosition);
    rebuildModePanel();
}

void ScriptSplitKeywordSheet::rebuildModePanel()
{
    // The member pointers are reset so none refers to a cleared widget; only the widgets built for
    // this mode set them again.
    IntakeViewKit::clear(m_modeColumn);
    m_sentenceList = nullptr;
    m_notice = nullptr;
    m_field = nullptr;
    // This helper adds a wrapped secondary label; italic is used for the example lines.
    const auto secondary = [this](const QString& text, bool italic = false) {
        QLabel* label = ClassicListKit::label(text, 12, CorvelFontWeight::regular, Color::corvelTextSecondary(), m_modePanel);
        label->setWordWrap(true);
        if (italic) {
            QFont font = label->font();
            font.setItalic(true);
            label->setFont(font);
        }
        m_modeColumn->addWidget(label);
    };
    const QString length = QString::number(ScriptSplitPoints::characterCount(m_keyword.dialogue));
    if (m_splitMode == SplitMode::bySentence) {
        secondary(QStringLiteral("Sentences detected (split at . ! ?):"));
        auto* scroll = new QScrollArea(m_modePanel);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setMaximumHeight(120);
        auto* list = new QWidget;
        auto* listColumn = new QVBoxLayout(list);
        listColumn->setContentsMargins(0, 0, 0, 0);
        listColumn->setSpacing(4);
        const QList<ScriptSplitPoints::Sentence> sentences = ScriptSplitPoints::splitIntoSentences(m_keyword.dialogue);
        for (qsizetype i = 0; i < sentences.size(); ++i) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 2, 0, 2);
            // Sentences are numbered from 1 to match what the user types: "1" splits after the
            // first sentence.
            QLabel* number = ClassicListKit::label(QStringLiteral("%1.").arg(i + 1), 13, CorvelFontWeight::regular,
                                                   Color::corvelAccent(), list);
            number->setFixedWidth(30);
            number->setAlignment(Qt::AlignRight | Qt::AlignTop);
            QLabel* text = ClassicListKit::label(sentences.at(i).text, 14, CorvelFontWeight::regular, Color::primary(), list);
            text->setWordWrap(true);
            row->addWidget(number, 0, Qt::AlignTop);
            row->addWidget(text, 1);
            listColumn->addLayout(row);
        }
        listColumn->addStretch(1);
        scroll->setWidget(list);
        m_sentenceList = list;
        m_modeColumn->addWidget(scroll);
        // With fewer than two sentences no input field is built. m_splitText stays empty and Split
        // stays disabled.
        if (sentences.size() < 2) {
            m_notice = ClassicListKit::label(QStringLiteral("Only one sentence detected -- switched to character position mode."),
                                             12, CorvelFontWeight::regular, Color::orange(), m_modePanel);
            m_notice->setWordWrap(true);
            m_modeColumn->addWidget(m_notice);
        } else {
            secondary(QStringLiteral("Enter sentence number(s) after which to split:"));
            secondary(QStringLiteral("Example: Enter \"1\" to split after sentence 1, or \"1,2\" for multiple splits"), true);
            m_field = new QLineEdit(m_modePanel);
            m_field->setPlaceholderText(QStringLiteral("Sentence numbers (e.g. 1 or 1,2)"));
        }
    } else {
        secondary(QStringLiteral("Enter character position(s) where you want to split:"));
        // The valid positions run from 1 to one less than the length; a dialogue of 80 characters
        // gives "between 1 and 79".
        secondary(QStringLiteral("The dialogue has %1 characters. Enter positions between 1 and %2.")
                      .arg(length)
                      .arg(ScriptSplitPoints::characterCount(m_keyword.dialogue) - 1));
        secondary(QStringLiteral("Example: Enter \"50\" to split at character 50, or \"30,60\" for multiple splits"), true);
        m_field = new QLineEdit(m_modePanel);
        m_field->setPlaceholderText(QStringLiteral("Character positions (e.g. 50 or 30,60)"));
    }
    if (m_field) {
        m_field->setAccessibleName(m_field->placeholderText());
        m_modeColumn->addWidget(m_field);
        // Every edit stores the text and re-evaluates the Split button.
        connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_splitText = text;
            refreshSplit();
        });
        // Focus moves to the new field so the user can type immediately after a mode change.
        m_field->setFocus(Qt::OtherFocusReason);
    }
    // Running this last matches the button to the new, empty text, so a fresh mode always starts
    // with Split disabled.
    refreshSplit();
}

void ScriptSplitKeywordSheet::refreshSplit()
{
    // Split is enabled only when some text is typed and the mode can split this dialogue.
    m_split->setEnabled(!m_splitText.isEmpty() && canSplit());
}

void ScriptSplitKeywordSheet::split()
{
    // The same guard as the button applies here, so the Enter key path cannot go around it.
    if (m_splitText.isEmpty() || !canSplit())
        return;
    const QList<qsizetype> points = calculateSplitPoints();
    // If no points can be read from the text, the callback is not called and the sheet stays open.
    if (!points.isEmpty() && m_onSplit)
        m_onSplit(points);
}

void ScriptSplitKeywordSheet::cancel()
{
    // An empty callback is allowed; cancelling then does nothing.
    if (m_onCancel)
        m_onCancel();
}

void ScriptSplitKeywordSheet::keyPressEvent(QKeyEvent* event)
{
    // Escape is accepted here so it does not also travel on to the enclosing widget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancel();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Enter splits only when the Split button is enabled. It is accepted either way, so
        // invalid input does nothing rather than passing Enter on to another button.
        if (m_split->isEnabled())
            split();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
