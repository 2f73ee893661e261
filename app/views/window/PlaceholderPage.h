#pragma once
// A screen that is not built yet: its title, centred, in the kit's secondary text colour.
#include <QWidget>

class QLabel;

class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
    QString title() const;

private:
    QLabel* m_title = nullptr;
};
