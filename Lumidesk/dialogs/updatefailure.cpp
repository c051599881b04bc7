/*
 * Turns the updater's download outcome into one of the reasons the update pages show, and turns
 * each reason into a translated sentence. A page passes a download failure through ofDownload and
 * the result through text, so NoReason ends as an empty string, which the page then hides.
 */
#include "dialogs/updatefailure.h"

UpdateFailure::Reason UpdateFailure::ofDownload(VantoUpdater::DownloadFailure failure)
{
    switch (failure) {
    case VantoUpdater::NoFailure:
    case VantoUpdater::Cancelled:
        // NoFailure and Cancelled fall through to the NoReason at the end, so nothing is shown
        // under the failure heading.
        break;
    case VantoUpdater::ConnectionLost:
        return ConnectionLost;
    case VantoUpdater::TooSlow:
        return TooSlow;
    case VantoUpdater::NotServed:
    // The dialogs start no download while one runs; should one still meet another, the server's
    // package was not had.
    case VantoUpdater::Busy:
        return NotServed;
    case VantoUpdater::TooLarge:
        return TooLarge;
    case VantoUpdater::ChecksumMismatch:
        return ChecksumMismatch;
    case VantoUpdater::WriteFailed:
        return WriteFailed;
    }
    // Also reached by a value outside the listed cases.
    return NoReason;
}

QString UpdateFailure::text(Reason reason)
{
    switch (reason) {
    case NoReason:
        break;
    case ConnectionLost:
        return tr("The connection to the update server was lost.");
    case TooSlow:
        return tr("The download was too slow.");
    case NotServed:
        return tr("The update server did not provide the package.");
    case TooLarge:
        return tr("The package is larger than allowed.");
    case ChecksumMismatch:
        return tr("The downloaded package is damaged: its checksum does not match.");
    case WriteFailed:
        return tr("Cannot write to hard disk, please check your permission.");
    case DiskFull:
        return tr("Not enough free disk space for the package.");
    case InstallFailed:
        return tr("The package could not be installed.");
    case CheckFailed:
        return tr("The update check could not be made.");
    case NoLongerOffered:
        return tr("The update server no longer offers a newer version.");
    }
    // NoReason, like any value outside the enum, gives an empty string.
    return QString();
}
