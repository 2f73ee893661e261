#include "MainWindow.h"

#include <QApplication>
#include <QPalette>
#include <QShowEvent>
#include <QStyleFactory>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kestrune Pro"));
    setMinimumSize(1210, 800);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        emit firstShown();
    }
}
