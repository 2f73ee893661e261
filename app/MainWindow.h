#pragma once
#include <QMainWindow>

// The main window: titled "Kestrune Pro", at least 1210 × 800, dark appearance.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

signals:
    // Emitted once, when the window's content is first shown.
    void firstShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shown = false;
};
