#pragma once

#include <QString>

// `vuvedida --selection`, from the start-up once the dictionary folder is known and made current: the
// running copy shows the popup, or the one the bus starts for it; where neither can, this process loads
// the dictionary of folder (as the start-up hands it down) and shows it itself, and then stays as a
// hidden copy for the next question.
int runSelectionCommand(char *programName, const QString &busName, const QString &folder);
