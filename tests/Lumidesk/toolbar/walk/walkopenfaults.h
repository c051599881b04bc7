#pragma once

// The faults the walks still find and that are known and open: each with the desktops and the actions
// it is seen after, and what is known of it. A walk says each one it meets and ends there without
// failing (one that goes on past its faults goes on past it); anything else it meets fails the walk as
// before. LUMIDESK_WALK_STRICT has every fault fail, the open ones too, to see whether one is mended.

#include <QString>
#include <QStringList>

class WalkOpenFaults
{
public:
    // The open fault a line of a walk's judging names on the desktop after the action, or an empty text.
    static QString openOne(const QString &line, const QString &desktop, const QString &action);
    // The lines that are faults still: all of them when the run is strict.
    static QStringList withoutOpen(const QStringList &lines, const QString &desktop, const QString &action,
                                   QStringList *open);
    static bool strict();
};
