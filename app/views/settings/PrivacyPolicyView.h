#pragma once
// The privacy information sheet: what this build sends off the machine and what it keeps. Fixed
// texts; "Close" (or Escape) dismisses it.
#include <QDialog>
#include <QList>
#include <QPair>

class QPushButton;
class QScrollArea;

class PrivacyPolicyView : public QDialog {
    Q_OBJECT
public:
    explicit PrivacyPolicyView(QWidget* parent = nullptr);

    static QString introduction();
    // Title and body of each section, in order.
    static QList<QPair<QString, QString>> sections();

    QPushButton* closeButton() const { return m_close; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    QPushButton* m_close;
    QScrollArea* m_scroll;
};
