#pragma once

class QLabel;

// Gives the two result labels of a lookup pane a context menu with "Kopírovat", which puts the pair
// they show on the clipboard as "word - translation", the form of the detailed search's lines. The
// entry is disabled while the labels show nothing.
void addPairCopyMenu(QLabel *word, QLabel *translation);
