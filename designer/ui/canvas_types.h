// What the geometry canvas has selected and which tool it draws with; shared with the property
// panel beside the canvas.
#pragma once

// kind: 0 nothing, 1 shape, 2 one side of a rectangle, 3 one vertex of a polygon or polyline,
// 4 port. index: side 0..3 (bottom, right, top, left) or vertex number, else -1.
struct Selection {
    int kind = 0;
    int id = -1;
    int index = -1;

    bool operator==(const Selection& o) const { return kind == o.kind && id == o.id && index == o.index; }
    bool operator!=(const Selection& o) const { return !(*this == o); }
};

// The numbers are the tool ids of the palette; the palette lists the tools in another order.
enum class Tool : int { Select = 0, Rectangle = 1, Line = 2, Polygon = 3, Circle = 4, Sector = 5, Arc = 6, Port = 7 };
