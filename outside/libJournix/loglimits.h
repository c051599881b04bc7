#pragma once

#include <QtGlobal>

// Every bound on what the programs write to their logs, in one place: how many records of one kind
// a minute, how many kinds and sources are told apart, and how large the log files grow. The classes
// that keep a bound name it after their own use (LogRateLimit::DefaultBurst, _LumideskLog's bursts,
// the file loggers' sizes); the numbers and the reasons for them are here.
struct LogLimits
{
    // Records of one kind from one source let through in each interval; the rest are counted and
    // summed up in one record when the interval ends.
    static constexpr int Burst = 5;
    static constexpr int IntervalMs = 60 * 1000;
    // Sources (peers) with a limit of their own in one kind at a time.
    static constexpr int MostSources = 16;
    // Message traces (level 7) that a peer's session causes: enough to trace one whole, not a flood.
    static constexpr int PeerTraceBurst = 600;
    // Records of what the user does: more than anyone makes at a human pace.
    static constexpr int UserActionBurst = 60;
    // Kinds of Qt messages told apart before new ones share a kind.
    static constexpr int MostMessageKinds = 512;

    // Lumidesk's log files: each, and all of them together.
    static constexpr qint64 FileBytes = 8 * 1024 * 1024;
    static constexpr qint64 AllFilesBytes = 64 * 1024 * 1024;
    // Names of a log file tried in turn while places are passed over (a link, a pipe, another user's
    // file): Lumidesk's serial numbers, DrawletApp's numbered names.
    static constexpr int PassedOverNames = 16;

    // DrawletApp's log file, and its earlier records kept once beside it.
    static constexpr qint64 DrawletFileBytes = 8 * 1024 * 1024;
};
