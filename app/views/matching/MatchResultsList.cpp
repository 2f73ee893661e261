/*
 * Backs the results list with a flat model that holds a copy of the results, and a delegate that
 * paints each row from rowValues. Each row's text and colours are therefore worked out again at
 * paint or query time from the result and the current line store, not stored. setResults resets
 * the model but keeps the selected id, and m_settingSelection makes sure the selection callback
 * fires only for changes the user makes. Each row's context menu is built on demand and asks the
 * shared state to re-match that row's line.
 */
#include "MatchResultsList.h"

#include "CorvelColor.h"
#include "CorvelTypography.h"
#include "matchingrun/MatchDetailValues.h"
#include "model/AppState.h"
#include "views/components/Typography.h"
#include "views/matching/MatchColors.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Every row has this fixed height. sizeHint returns it, and because the view uses uniform item
// sizes it measures only once.
constexpr int rowHeight = 32;

// Keeps the results in a public list that the delegate and results() read directly. The id
// returned under Qt::UserRole is how a selected index is mapped back to a result.
class ResultsModel : public QAbstractListModel {
public:
    ResultsModel(const AppState& state, QObject* parent) : QAbstractListModel(parent), m_state(state) { }
    QList<MatchResult> results;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The list is flat, so only the invisible root has rows.
        return parent.isValid() ? 0 : static_cast<int>(results.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows past the end of the list, for example during a reset, give an empty value.
        if (!index.isValid() || index.row() >= results.size())
            return {};
        if (role == Qt::UserRole)
            return results.at(index.row()).id;
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            // The row as read aloud, and the text the list's type-ahead searches.
            const MatchResult& result = results.at(index.row());
            const MatchResultsList::RowValues row = MatchResultsList::rowValues(result, m_state);
            // A row numbered 12 with score "87%" reads "12 NARRATOR: <dialogue>, <status raw
            // value>, 87%".
            return QStringLiteral("%1 %2: %3, %4, %5")
                .arg(row.number)
                .arg(row.character, row.dialogue, MatchStatusRaw::rawValue(result.matchStatus), row.score);
        }
        return {};
    }
    // The begin/end pair makes the view drop all its indexes, including the selection. setResults
    // restores the selection afterwards.
    void reset(const QList<MatchResult>& value)
    {
        beginResetModel();
        results = value;
        endResetModel();
    }

private:
    const AppState& m_state;
};

// Paints one row from left to right: a status dot, a number badge and the character in a fixed
// 70-pixel column. It then works from the right edge: the score, and the count pill when there is
// one. The dialogue gets whatever width is left between the two sides.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(const AppState& state, const ResultsModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_state(state), m_model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), rowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Skips painting if the view asks for a row the model no longer holds.
        if (index.row() >= m_model.results.size())
            return;
        const MatchResultsList::RowValues row = MatchResultsList::rowValues(m_model.results.at(index.row()), m_state);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The frame is inset 4 pixels on each side and 2 pixels at top and bottom, so a 32-pixel
        // row gets a 28-pixel rounded highlight.
        const QRectF frame = QRectF(option.rect).adjusted(4, 2, -4, -2);
        QColor background = Qt::transparent;
        if (option.state & QStyle::State_Selected)
            background = corvel::Color::corvelSelection();
        else if (option.state & QStyle::State_MouseOver)
            background = corvel::Color::corvelHover();
        // A row that is neither selected nor hovered stays transparent, so no fill is drawn.
        if (background.alpha() > 0) {
            QPainterPath path;
            path.addRoundedRect(frame, 8, 8);
            painter->fillPath(path, background);
        }
        const QRectF inner = frame.adjusted(4, 0, -4, 0);
        double x = inner.left();
        const double mid = inner.center().y();

        painter->setPen(Qt::NoPen);
        painter->setBrush(row.statusColor);
        painter->drawEllipse(QPointF(x + 5, mid), 5, 5);
        // The dot has radius 5, is centred 5 pixels in and so spans 10 pixels; a 12-pixel gap
        // follows.
        x += 10 + 12;

        QPainterPath badge;
        // The number badge is 28 by 20 pixels and centred vertically on the row.
        const QRectF badgeRect(x, mid - 10, 28, 20);
        badge.addRoundedRect(badgeRect, 8, 8);
        painter->fillPath(badge, MatchColors::systemGray());
        painter->setFont(corvel::corvelFont(12, corvel::CorvelFontWeight::medium).font());
        painter->setPen(Qt::white);
        painter->drawText(badgeRect, Qt::AlignCenter, QString::number(row.number));
        x += 28 + 12;

        painter->setFont(corvel::corvelFont(12, corvel::CorvelFontWeight::demiBold).font());
        painter->setPen(corvel::Color::corvelTextSecondary());
        const QRectF characterRect(x, inner.top(), 70, inner.height());
        painter->drawText(characterRect, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(row.character, Qt::ElideRight, 70));
        x += 70 + 12;

        // Trailing items from the right edge.
        double right = inner.right();
        // A percentage is drawn in medium weight, and the "--" of a result without matches in
        // regular weight.
        QFont scoreFont = row.countBadge || row.score != QStringLiteral("--") ? corvel::corvelFont(12, corvel::CorvelFontWeight::medium).font()
                                                                                 : corvel::corvelFont(12, corvel::CorvelFontWeight::regular).font();
        painter->setFont(scoreFont);
        // The score is measured so it sits flush against the right edge. The right limit then
        // moves left by that width plus a 12-pixel gap.
        const double scoreWidth = painter->fontMetrics().horizontalAdvance(row.score);
        painter->setPen(row.scoreColor);
        painter->drawText(QRectF(right - scoreWidth, inner.top(), scoreWidth, inner.height()), Qt::AlignRight | Qt::AlignVCenter, row.score);
        right -= scoreWidth + 12;
        if (row.countBadge) {
            QFont bold = QFont();
            corvel::setKitPointSize(bold, 12);
            bold.setBold(true);
            painter->setFont(bold);
            // The pill is the text width plus 12 (6 on each side) and 18 pixels high, for example
            // around "3x".
            const double w = painter->fontMetrics().horizontalAdvance(*row.countBadge) + 12;
            const QRectF pill(right - w, mid - 9, w, 18);
            QPainterPath pillPath;
            pillPath.addRoundedRect(pill, 8, 8);
            painter->fillPath(pillPath, MatchColors::systemBlue());
            painter->setPen(Qt::white);
            painter->drawText(pill, Qt::AlignCenter, *row.countBadge);
            right -= w + 12;
        }

        painter->setFont(corvel::corvelFont(12, corvel::CorvelFontWeight::regular).font());
        painter->setPen(corvel::Color::primary());
        // The width is clamped at zero so the dialogue rect is never negative when the trailing
        // items reach past the character column.
        const double dialogueWidth = std::max(0.0, right - x);
        painter->drawText(QRectF(x, inner.top(), dialogueWidth, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(row.dialogue, Qt::ElideRight, static_cast<int>(dialogueWidth)));
        // This matches the save above, so the font, pen and brush changes do not carry over to the
        // next row.
        painter->restore();
    }

private:
    const AppState& m_state;
    const ResultsModel& m_model;
};

} // namespace

// If the result's line is not in the keyword store, the row shows number 0, character "?" and
// empty dialogue. Three matches give badge "3x" plus the percentage. One match gives only the
// percentage. Zero matches give "--" in the secondary text colour.
MatchResultsList::RowValues MatchResultsList::rowValues(const MatchResult& result, const AppState& appState)
{
    RowValues row;
    row.statusColor = MatchColors::statusColor(result.matchStatus);
    const std::optional<DialogueKeyword> line = result.keyword(appState.keywordStore());
    row.number = line ? line->number : 0;
    row.character = line ? line->character : QStringLiteral("?");
    row.dialogue = line ? line->dialogue : QString();
    if (result.matchCount() >= 2)
        row.countBadge = QStringLiteral("%1x").arg(result.matchCount());
    if (result.matchCount() >= 1) {
        row.score = MatchDetailValues::percentText(result.similarity());
        row.scoreColor = MatchColors::tierColor(MatchDetailValues::scoreTier(result.similarity()));
    } else {
        row.score = QStringLiteral("--");
        row.scoreColor = corvel::Color::corvelTextSecondary();
    }
    return row;
}

MatchResultsList::MatchResultsList(AppState& appState, QWidget* parent)
    : QListView(parent)
    , m_state(appState)
{
    auto* model = new ResultsModel(appState, this);
    setModel(model);
    // The delegate holds a reference to the model. Both are children of this list, so the model
    // outlives the delegate's use of it.
    setItemDelegate(new RowDelegate(appState, *model, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    // Mouse tracking and WA_Hover on the viewport are needed for the delegate to see
    // State_MouseOver and paint the hover background.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(QStringLiteral("Matches"));
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    viewport()->setAttribute(Qt::WA_Hover);
    // Only selections made by the user reach m_onSelect. Selection changes made while
    // m_settingSelection is set are not reported.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this]() {
        if (m_settingSelection || !m_onSelect)
            return;
        m_onSelect(selectedId());
    });
    // A changed line (number, character, dialogue) shows at the next paint.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::keywordStore)
            viewport()->update();
    });
}

// The id is read before the reset, because the reset clears the selection. The flag hides that
// clearing from the listener. setSelectedId then re-selects the same id if it is still present, or
// clears the selection if not, again without reporting it.
void MatchResultsList::setResults(const QList<MatchResult>& results)
{
    auto* m = static_cast<ResultsModel*>(model());
    const std::optional<QUuid> keep = selectedId();
    m_settingSelection = true;
    m->reset(results);
    m_settingSelection = false;
    setSelectedId(keep);
}

const QList<MatchResult>& MatchResultsList::results() const
{
    return static_cast<const ResultsModel*>(model())->results;
}

// Searches the rows linearly by id and takes the first match. With no id, or an id that is no
// longer listed, the selection is cleared. A found row is made current, selected and scrolled into
// view.
void MatchResultsList::setSelectedId(const std::optional<QUuid>& id)
{
    m_settingSelection = true;
    const QList<MatchResult>& rows = results();
    int found = -1;
    if (id) {
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).id == *id) {
                found = i;
                break;
            }
        }
    }
    if (found < 0) {
        selectionModel()->clearSelection();
    } else {
        const QModelIndex index = model()->index(found, 0);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    }
    m_settingSelection = false;
}

// With single selection there is at most one selected index. Its UserRole value is the result id.
std::optional<QUuid> MatchResultsList::selectedId() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.first().data(Qt::UserRole).toUuid();
}

// Returns null for a row out of range. keywordId is captured by value, so the action still works
// after the results are replaced.
QMenu* MatchResultsList::contextMenuForRow(int row)
{
    if (row < 0 || row >= results().size())
        return nullptr;
    const QUuid keywordId = results().at(row).keywordId;
    auto* menu = new QMenu(this);
    QAction* rematch = menu->addAction(QStringLiteral("Re-Match This Line"));
    connect(rematch, &QAction::triggered, this, [this, keywordId]() { m_state.requestLineRematch(keywordId); });
    return menu;
}

void MatchResultsList::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    QMenu* menu = contextMenuForRow(index.row());
    if (!menu)
        return;
    // The caller owns the returned menu. popup does not block, so the menu is set to delete itself
    // when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
