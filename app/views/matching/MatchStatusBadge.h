#pragma once
// The coloured pill of a match status: its label in white on the status colour.
#include "model/MatchStatus.h"

#include <QLabel>

class MatchStatusBadge : public QLabel {
    Q_OBJECT
public:
    explicit MatchStatusBadge(MatchStatus status, QWidget* parent = nullptr);
    MatchStatus status() const { return m_status; }
    static QColor backgroundColor(MatchStatus status);

private:
    MatchStatus m_status;
};
