#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the main window's controls stand, in the two sizes the tests try: the designed (smallest)
// one and an outer 800 x 600. The window's own frame adds 8 x 34 to the client area.
struct MainWindowGeometry
{
    QSize outer;
    QSize client;
    QRect comboBox1;
    QRect comboBox2;
    QRect panel1;
    QPoint label1;
    QPoint label2;
    QPoint label3;
    QPoint label4;
    QRect labelCZ1;
    QRect labelRUD1;
    QRect labelRUD2;
    QRect labelCZ2;
    QRect lbSpeedButton5;
    int statusPanel0Width;
};

inline const MainWindowGeometry kDesignedMainWindow {
    QSize(586, 375),
    QSize(578, 341),
    QRect(8, 24, 218, 185),
    QRect(352, 24, 218, 185),
    QRect(233, 24, 112, 181),
    QPoint(8, 214),
    QPoint(8, 258),
    QPoint(352, 214),
    QPoint(352, 258),
    QRect(12, 234, 218, 13),
    QRect(12, 278, 218, 13),
    QRect(356, 234, 218, 13),
    QRect(356, 278, 218, 13),
    QRect(244, 290, 89, 25),
    152,
};

inline const MainWindowGeometry kMainWindowAt800x600 {
    QSize(800, 600),
    QSize(792, 566),
    QRect(8, 24, 325, 410),
    QRect(459, 24, 325, 410),
    QRect(340, 24, 112, 181),
    QPoint(8, 439),
    QPoint(8, 483),
    QPoint(459, 439),
    QPoint(459, 483),
    QRect(12, 459, 325, 13),
    QRect(12, 503, 325, 13),
    QRect(463, 459, 325, 13),
    QRect(463, 503, 325, 13),
    QRect(351, 515, 89, 25),
    259,
};
