/*
 * Paints the waveform state's cached image stretched over the view, and repaints on each change of
 * that state.
 */
#include "views/timeline/WaveformImageView.h"

#include "editor/WaveformState.h"

#include <QPainter>

WaveformImageView::WaveformImageView(WaveformState& waveformState, QWidget* parent)
    : QWidget(parent)
    , m_state(&waveformState)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QStringLiteral("Waveform"));
    connect(&waveformState, &WaveformState::changed, this, [this]() { update(); });
}

void WaveformImageView::paintEvent(QPaintEvent*)
{
    // Nothing is drawn while the state is gone or its image is missing or null.
    if (!m_state || !m_state->cachedImage() || m_state->cachedImage()->isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), *m_state->cachedImage());
}
