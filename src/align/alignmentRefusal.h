#pragma once

// Why the aligner gave no registration, with the figures the user is told.
struct AlignmentRefusal {
    enum class Reason {
        // Picture `picture` (1 or 2) has too little detail to align on.
        FlatPicture,
        // The pictures share some points, but fewer than a trustworthy fit needs: `found` of
        // `needed`.
        FewCommonPoints,
        // Nothing in common beyond what two unrelated pictures share by chance.
        NoMatch,
        // Stopped on request before the end; never shown.
        Cancelled,
    };

    Reason reason{Reason::NoMatch};
    int picture{0};
    int found{0};
    int needed{0};
};
