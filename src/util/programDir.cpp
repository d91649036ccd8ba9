/*
 * Keeps one folder text; a reference from ProgramDir shows later changes.
 */
#include "util/programDir.h"

namespace {
QString programDir;
}

const QString& ProgramDir() {
    return programDir;
}

void SetProgramDir(const QString& folder) {
    programDir = folder;
}
