/*
 * Computes the place of each control from the outer window size alone, without touching a widget.
 * It starts from the designed places and overwrites what depends on the width, then what depends
 * on the height. The left pane fixes the panel, the panel fixes the right pane, and the labels
 * follow their pane.
 */
#include "app/main_layout.h"

namespace main_layout {

Geometry forOuterSize(int w, int h)
{
    // The designed places of everything the rule below leaves alone.
    Geometry g;
    g.comboBox1 = QRect(8, 24, 218, 185);
    g.comboBox2 = QRect(351, 24, 218, 185);
    g.panel1 = QRect(233, 24, 112, 181);
    g.doRovuLabel1 = QRect(8, 6, 217, 13);
    g.doRovuLabel2 = QRect(352, 6, 217, 13);
    g.label1 = QPoint(8, 214);
    g.label2 = QPoint(8, 258);
    g.label3 = QPoint(351, 214);
    g.label4 = QPoint(351, 258);
    g.labelCZ1 = QRect(12, 234, 209, 13);
    g.labelRUD1 = QRect(12, 278, 209, 13);
    g.labelRUD2 = QRect(356, 234, 209, 13);
    g.labelCZ2 = QRect(356, 278, 209, 13);
    g.lbSpeedButton5 = QRect(244, 290, 89, 25);
    g.statusPanel0Width = 152;

    // The steps depend on one another in this order; each reads what the steps before it set.
    g.comboBox1.setWidth(w / 2 - 75);
    // At w = 586 the pane is 586 / 2 - 75 = 218 wide, so the panel starts at 218 + 15 = 233.
    g.panel1.moveLeft(g.comboBox1.width() + 15);
    g.comboBox2.moveLeft(g.panel1.left() + g.panel1.width() + 7);
    g.comboBox2.setWidth(w / 2 - 75);
    g.doRovuLabel1.setWidth(g.comboBox1.width());
    g.doRovuLabel2.moveLeft(g.comboBox2.left());
    g.doRovuLabel2.setWidth(g.comboBox2.width());
    g.label3.setX(g.comboBox2.left());
    g.label4.setX(g.comboBox2.left());
    g.labelRUD2.moveLeft(g.comboBox2.left() + 4);
    g.labelCZ2.moveLeft(g.comboBox2.left() + 4);
    g.labelRUD2.setWidth(g.comboBox2.width());
    g.labelCZ2.setWidth(g.comboBox2.width());
    g.labelRUD1.setWidth(g.comboBox1.width());
    g.labelCZ1.setWidth(g.comboBox1.width());
    g.lbSpeedButton5.moveLeft(g.panel1.left() + 11);
    g.statusPanel0Width = g.panel1.left() - 81;
    g.comboBox1.setHeight(h - 190);
    g.comboBox2.setHeight(g.comboBox1.height());

    // QRect::bottom() is one less than top + height, so the sum is used. At h = 375 it is 24 + 185
    // = 209, which puts label1 at 214.
    const int listBottom = g.comboBox1.top() + g.comboBox1.height();
    g.label1.setY(listBottom + 5);
    g.labelCZ1.moveTop(g.label1.y() + 20);
    g.label2.setY(g.label1.y() + 44);
    g.labelRUD1.moveTop(g.label1.y() + 64);
    g.label3.setY(listBottom + 5);
    g.labelRUD2.moveTop(g.label1.y() + 20);
    g.label4.setY(g.label1.y() + 44);
    g.labelCZ2.moveTop(g.label1.y() + 64);
    g.lbSpeedButton5.moveTop(g.label1.y() + 76);
    return g;
}

} // namespace main_layout
