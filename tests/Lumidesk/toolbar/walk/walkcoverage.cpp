/*
 * Counts how often each (mode, action) pair was taken, keyed by the string WalkModel::pair makes,
 * and holds those counts against WalkModel::reachablePairs to list and report the pairs never
 * taken. Walks counted separately can be summed into one with add.
 */
#include "walkcoverage.h"

#include "walkmodel.h"

#include <QMap>

#include <algorithm>

void WalkCoverage::count(const WalkState &state, int action)
{
    ++m_times[WalkModel::pair(state, action)];
}

int WalkCoverage::times(const WalkState &state, int action) const
{
    // A pair never counted reads as 0.
    return m_times.value(WalkModel::pair(state, action));
}

void WalkCoverage::add(const WalkCoverage &other)
{
    for (auto it = other.m_times.cbegin(); it != other.m_times.cend(); ++it)
        m_times[it.key()] += it.value();
}

QStringList WalkCoverage::missing() const
{
    QStringList missing;
    // A counted pair that the model does not list as reachable is never reported missing and adds
    // nothing to the taken count in report.
    for (const QString &pair : WalkModel::reachablePairs()) {
        if (!m_times.contains(pair))
            missing << pair;
    }
    std::sort(missing.begin(), missing.end());
    return missing;
}

QString WalkCoverage::report(bool withMissing) const
{
    // mode -> action -> times
    QMap<QString, QMap<QString, int>> byMode;
    for (auto it = m_times.cbegin(); it != m_times.cend(); ++it) {
        const int split = it.key().indexOf(QStringLiteral(": "));
        // Keys are split at the first ": " into mode and action, and the QMaps then order both
        // alphabetically.
        byMode[it.key().left(split)][it.key().mid(split + 2)] = it.value();
    }
    QStringList lines;
    for (auto mode = byMode.cbegin(); mode != byMode.cend(); ++mode) {
        QStringList actions;
        for (auto action = mode->cbegin(); action != mode->cend(); ++action)
            actions << QStringLiteral("%1 x%2").arg(action.key()).arg(action.value());
        lines << QStringLiteral("  %1: %2").arg(mode.key(), actions.join(QStringLiteral(", ")));
    }
    const QStringList absent = missing();
    const int reachable = int(WalkModel::reachablePairs().size());
    // Taken is reachable less missing, so only reachable pairs count toward it; prepend puts this
    // summary above the per-mode lines.
    lines.prepend(QStringLiteral("coverage: %1 of %2 (mode, action) pairs taken")
                          .arg(reachable - absent.size())
                          .arg(reachable));
    if (withMissing && !absent.isEmpty())
        lines << QStringLiteral("  not taken: ") + absent.join(QStringLiteral("; "));
    return lines.join(QLatin1Char('\n'));
}
