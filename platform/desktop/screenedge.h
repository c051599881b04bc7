#pragma once

#include <QMetaType>

#include <optional>

namespace platform {

// The edge of the primary screen a toolbar is docked to: the main program's bar, and the annotation
// toolbar with the panels and buttons that restyle themselves by it. The numbers are the ones an edge
// has always been counted with; a number from outside the program becomes an edge only through
// screenEdgeFromCode.
enum class ScreenEdge { Top = 0, Bottom = 1, Left = 2, Right = 3 };

// A toolbar docked left or right stands upright.
inline bool isVertical(ScreenEdge edge)
{
    return edge == ScreenEdge::Left || edge == ScreenEdge::Right;
}

// The edge a number stands for, none for a number that is no edge's.
inline std::optional<ScreenEdge> screenEdgeFromCode(int code)
{
    switch (code) {
    case int(ScreenEdge::Top):
    case int(ScreenEdge::Bottom):
    case int(ScreenEdge::Left):
    case int(ScreenEdge::Right):
        return ScreenEdge(code);
    default:
        return std::nullopt;
    }
}

} // namespace platform

Q_DECLARE_METATYPE(platform::ScreenEdge)
