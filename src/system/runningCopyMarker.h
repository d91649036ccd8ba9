#pragma once

#include <QString>

class Dialogs;

// What became of the attempt to take the running-copy marker.
enum class MarkerOutcome {
    Taken,             // no other copy held it; this process holds it until it ends
    HeldByAnotherCopy, // another running copy holds it
    Failed,            // the marker could not be made (a folder or another non-file in its
                       // place, or no usable folder)
};

// The marker's name: the executable's file name (the text after the last "/") cut before its
// last full stop; a name without a full stop is taken whole. A name that the cut would leave
// empty, "." or ".." (as for ".pairview") is taken whole too, since those would name the marker
// folder itself.
QString RunningCopyMarkerName(const QString& executablePath);

// The folder for the marker: $XDG_RUNTIME_DIR when it is usable (IsUsableRuntimeFolder),
// otherwise the private per-user folder pairview-<uid> in the temporary folder ($TMPDIR, else
// /tmp), otherwise ~/.cache/pairview (both
// made and checked by PreparePrivateFolder). Empty when none can be used.
QString RunningCopyMarkerFolder();

// True for an absolute path to a folder (a link to one is followed) that belongs to the current
// user, that no one else may write, and in which a file can really be made: not a read-only
// mount, not /proc.
bool IsUsableRuntimeFolder(const QString& folder);

// Makes sure `folder` is a private folder of the current user: created with mode 0700 when
// missing; refused when it is a symbolic link or not a folder, belongs to another user, or may
// be written by others.
bool PreparePrivateFolder(const QString& folder);

// Takes the marker `name` in `folder`: an exclusive, non-blocking lock on a regular file of that
// name. On Taken the descriptor stays open (close-on-exec) for the rest of the run; the kernel
// drops the lock when the process ends, however it ends.
MarkerOutcome TakeRunningCopyMarker(const QString& folder, const QString& name);

// What the guard tells the user about `outcome`: true for Taken; otherwise false, and with
// `showMessages` set a plain message box says why (another copy of `executablePath` runs, or the
// marker could not be made).
bool ReportMarkerOutcome(MarkerOutcome outcome, bool showMessages, Dialogs& dialogs,
                         const QString& executablePath);

// The single-instance guard: true when this is the only running copy of `executablePath`
// (marker taken in `markerFolder`). When false and `showMessages` is set, tells the user why in
// a plain message box.
bool CheckSingleInstance(bool showMessages, Dialogs& dialogs, const QString& executablePath,
                         const QString& markerFolder);
// The same for the running executable and the runtime folder.
bool CheckSingleInstance(bool showMessages, Dialogs& dialogs);
