#pragma once

// Which actions a walk (or several) took in which mode, held against every (mode, action) pair the model
// can reach.

#include "walkstate.h"

#include <QHash>
#include <QString>
#include <QStringList>

class WalkCoverage
{
public:
    void count(const WalkState &state, int action);
    int times(const WalkState &state, int action) const;
    void add(const WalkCoverage &other);
    // The pairs the model can reach that were not taken, as "mode: action".
    QStringList missing() const;
    // Each mode with the actions taken in it and how often, and, asked for, what is missing.
    QString report(bool withMissing = false) const;

private:
    QHash<QString, int> m_times;
};
