#pragma once
// The waveform of the current clip: the waveform state's rendered picture stretched over the
// view; nothing while there is none. It takes no mouse input.
#include <QPointer>
#include <QWidget>

class WaveformState;

class WaveformImageView : public QWidget {
    Q_OBJECT
public:
    explicit WaveformImageView(WaveformState& waveformState, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<WaveformState> m_state;
};
