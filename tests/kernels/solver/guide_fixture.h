// The parallel-plate guide the physics tests of both kernels run: 10 mm wide on a 1 mm grid (the
// box ends one step beyond Y_MAX, at 14 mm), metal rows at y = 2 and y = 12 mm, which are the end
// nodes of ports spanning the box (ports stop two steps inside the border).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "solver_fixture.h"

const double kGuideC = 299792458.0;
const double kGuideFreq = 22e9;

inline std::string GuideParm(double freqGHz, double tmaxNs) {
  char text[512];
  std::snprintf(text, sizeof text,
                "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 60;\nY_MIN 0;\nY_MAX 13;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; %g;\n"
                "FREQ_UNIT GHz;\nFREQ %g;\n",
                tmaxNs, freqGHz);
  return text;
}

const char* const kGuideWalls =
    "BLOCK 1;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n"
    "BLOCK 2;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n";
const char* const kGuideWallLinks = "T 1; 0; 2;\nT 2; 0; 12;\n";

// Port block n: an X port over the whole guide with amplitude `amp` and permittivity addition w.
inline std::string GuidePort(int n, const char* amp, const char* w) {
  return "BLOCK " + std::to_string(n) + ";\nINPUT_X ; -100; 100; 0; 1e6; " + amp + "; 0; " + w + ";\nEND_B\n";
}

inline double WrapPhase(double a) {
  while (a > M_PI) a -= 2 * M_PI;
  while (a < -M_PI) a += 2 * M_PI;
  return a;
}

// Runs a task written as `name`.quz; the S-matrix it writes as `name`.s.
inline SResult RunForS(const std::string& name, const std::string& text) {
  SolverFolder dir;
  std::string task = dir.Write(name + ".quz", text);
  CQorKVHRectNode kernel;
  std::string message = RunTask(kernel, task);
  EXPECT_EQ(message, "Error:no");
  return message == "Error:no" ? ReadS(dir.Path(name + ".s")) : SResult{};
}

// Runs the guide with the given blocks for 3 ns; its S-matrix over the window 2 .. 3 ns.
inline SResult RunGuide(const std::string& blocks, const std::string& links) {
  return RunForS("g", OneStep(GuideParm(22, 3), std::string(kGuideWalls) + blocks,
                              std::string(kGuideWallLinks) + links, "FILE g;\nSMATRIX g; 22; 2; 3;\n"));
}

// A wave through (or back from) the guide: magnitude 1 and the given phase.
inline void ExpectWave(std::complex<double> s, double phase) {
  EXPECT_NEAR(std::abs(s), 1.0, 0.02);
  EXPECT_NEAR(WrapPhase(std::arg(s) - phase), 0.0, 0.05) << std::arg(s) << " vs " << WrapPhase(phase);
}

// A channel between magnetic walls that narrows 2:1 halfway (apertures of 20 and 10 nodes, one
// step = 1 mm), fed and closed by plane-wave ports: lossless, so |S11|^2 + |S21|^2 = 1.
inline std::string LineStepTask() {
  return OneStep("LONG_UNIT mm;\nX_MIN 0;\nX_MAX 80;\nY_MIN 0;\nY_MAX 26;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 3;\n"
              "FREQ_UNIT GHz;\nFREQ 6;\n",
              "BLOCK 1;\nPOLYGON_STAT MAGNETIC;\nL 0; 3;\nL 40; 3;\nL 40; 8;\nL 80; 8;\nEND_B\n"
              "BLOCK 2;\nPOLYGON_STAT MAGNETIC;\nL 0; 23;\nL 40; 23;\nL 40; 18;\nL 80; 18;\nEND_B\n"
              "BLOCK 3;\nINPUT_X MAGNETIC; 4; 23; 0; 1e6; 1; 0; 0;\nEND_B\n"
              "BLOCK 4;\nINPUT_X MAGNETIC; 9; 18; 0; 1e6; 0; 0; 0;\nEND_B\n",
                 "T 1; 0; 0;\nT 2; 0; 0;\nT 3; 0; 0;\nT 4; 80; 0;\n", "FILE st;\nSMATRIX st; 6; 2; 3;\n");
}

inline SResult RunLineStep() { return RunForS("st", LineStepTask()); }

// Power through a lossless two-port: what goes in comes out at one port or the other.
inline void ExpectLosslessTwoPort(const SResult& s) {
  ASSERT_EQ(s.n, 2);
  const double sum = std::norm(s.at(1, 1)) + std::norm(s.at(2, 1));
  EXPECT_NEAR(sum, 1.0, 0.002) << "|S11| " << std::abs(s.at(1, 1)) << ", |S21| " << std::abs(s.at(2, 1));
  EXPECT_GT(std::abs(s.at(1, 1)), 0.3);  // the step does reflect: a third, as for 2:1 lines
}

// Magnetic wall blocks: a polyline of vertices in mm, or a rectangle (x0, x1, y0, y1 in mm).
using WallPieces = std::vector<std::vector<std::pair<int, int>>>;
inline std::string PolylineWall(const std::vector<std::pair<int, int>>& piece) {
  std::string text = "POLYGON_STAT MAGNETIC;\n";
  for (size_t k = 0; k < std::max<size_t>(piece.size(), 3); ++k) {  // three vertices at least
    const auto& v = piece[std::min(k, piece.size() - 1)];
    text += "L " + std::to_string(v.first) + "; " + std::to_string(v.second) + ";\n";
  }
  return text;
}
inline std::string RectWall(int x0, int x1, int y0, int y1) {
  return "RECT_STAT MAGNETIC; " + std::to_string(x0) + "; " + std::to_string(x1) + "; " + std::to_string(y0) + "; " +
         std::to_string(y1) + ";\n";
}
inline std::vector<std::string> PolylineWalls(const WallPieces& pieces) {
  std::vector<std::string> walls;
  for (const auto& piece : pieces) walls.push_back(PolylineWall(piece));
  return walls;
}

// A plane-wave port on a border of the 40 x 40 mm box, its aperture from lo to hi mm.
enum class Border { Left, Right, Bottom, Top };
struct ChannelPort {
  Border side;
  int lo, hi;
};

// A channel between magnetic walls on a 1 mm grid of the 40 x 40 mm box at 6 GHz, fed by
// plane-wave ports, port `excited` driven. The walls come first, or with `portsFirst` after
// the ports and in reverse order.
inline std::string ChannelTask(const std::vector<std::string>& walls, const std::vector<ChannelPort>& ports,
                               int excited = 1, bool portsFirst = false) {
  std::vector<std::pair<std::string, std::string>> blocks;  // body, link point
  for (const std::string& wall : walls) blocks.emplace_back(wall, "0; 0");
  std::vector<std::pair<std::string, std::string>> portBlocks;
  for (size_t k = 0; k < ports.size(); ++k) {
    const ChannelPort& p = ports[k];
    const bool x = p.side == Border::Left || p.side == Border::Right;
    const bool far = p.side == Border::Right || p.side == Border::Top;
    portBlocks.emplace_back(std::string(x ? "INPUT_X" : "INPUT_Y") + " MAGNETIC; " + std::to_string(p.lo) + "; " +
                                std::to_string(p.hi) + "; 0; 1e6; " + ((int)k + 1 == excited ? "1" : "0") + "; 0; 0;\n",
                            far ? (x ? "40; 0" : "0; 40") : "0; 0");
  }
  if (portsFirst) {
    std::reverse(blocks.begin(), blocks.end());
    blocks.insert(blocks.begin(), portBlocks.begin(), portBlocks.end());
  } else {
    blocks.insert(blocks.end(), portBlocks.begin(), portBlocks.end());
  }
  std::string topo, links;
  for (size_t n = 1; n <= blocks.size(); ++n) {
    topo += "BLOCK " + std::to_string(n) + ";\n" + blocks[n - 1].first + "END_B\n";
    links += "T " + std::to_string(n) + "; " + blocks[n - 1].second + ";\n";
  }
  return OneStep("LONG_UNIT mm;\nX_MIN 0;\nX_MAX 40;\nY_MIN 0;\nY_MAX 40;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 2;\n"
                 "FREQ_UNIT GHz;\nFREQ 6;\n",
                 topo, links, "FILE w;\nSMATRIX w; 6; 1; 2;\n");
}

// A channel 10 steps wide between magnetic walls, each wall given by its pieces (polylines of
// vertices in mm): with `bend` it runs from port 1 on the left edge to port 2 on the top edge
// round an L, else straight across to port 2 on the right edge.
inline std::string WallChannelTask(const WallPieces& pieces, bool bend) {
  return ChannelTask(PolylineWalls(pieces), {{Border::Left, 11, 20},
                                             bend ? ChannelPort{Border::Top, 21, 30} : ChannelPort{Border::Right, 11, 20}});
}

// Walls drawn in pieces that meet end to end are one wall: a straight channel whose walls are
// split in the middle, and an L bend whose edges are split at their corners (drawn on through
// the corner, or both pieces ending there), scatter as the same channel drawn with one contour
// a side, and lose no power.
inline void ExpectPiecesActAsOneWall() {
  const WallPieces straight = {{{0, 10}, {40, 10}}, {{0, 20}, {40, 20}}};
  const WallPieces split = {{{0, 10}, {20, 10}}, {{20, 10}, {40, 10}}, {{0, 20}, {20, 20}}, {{20, 20}, {40, 20}}};
  const WallPieces bend = {{{0, 10}, {30, 10}, {30, 40}}, {{0, 20}, {20, 20}, {20, 40}}};
  const WallPieces bendPieces = {{{0, 10}, {30, 10}}, {{30, 10}, {30, 40}}, {{0, 20}, {20, 20}}, {{20, 20}, {20, 40}}};
  // Both pieces of each edge end at its corner, the upright ones listed first.
  const WallPieces bendEnds = {{{30, 40}, {30, 10}}, {{0, 10}, {30, 10}}, {{20, 40}, {20, 20}}, {{0, 20}, {20, 20}}};
  // A bend down to the bottom edge: both pieces of the outer wall end at its upper right corner,
  // which neither walk takes.
  const WallPieces down = {{{0, 30}, {30, 30}, {30, 0}}, {{0, 20}, {20, 20}, {20, 0}}};
  const WallPieces downEnds = {{{0, 30}, {30, 30}}, {{30, 0}, {30, 30}}, {{0, 20}, {20, 20}}, {{20, 0}, {20, 20}}};
  const struct {
    const char* name;
    const WallPieces& whole;
    const WallPieces& pieces;
    bool bend, down;
  } cases[] = {{"straight", straight, split, false, false},
               {"bend", bend, bendPieces, true, false},
               {"bend, pieces ending at the corners", bend, bendEnds, true, false},
               {"bend down, pieces ending at the corners", down, downEnds, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto task = [&](const WallPieces& walls) {
      return c.down ? ChannelTask(PolylineWalls(walls), {{Border::Left, 21, 30}, {Border::Bottom, 21, 30}})
                    : WallChannelTask(walls, c.bend);
    };
    const SResult whole = RunForS("w", task(c.whole));
    const SResult pieces = RunForS("w", task(c.pieces));
    ASSERT_EQ(whole.n, 2);
    ASSERT_EQ(pieces.n, 2);
    for (int out = 1; out <= 2; ++out) EXPECT_NEAR(std::abs(pieces.at(out, 1) - whole.at(out, 1)), 0.0, 1e-9) << out;
    EXPECT_NEAR(std::norm(pieces.at(1, 1)) + std::norm(pieces.at(2, 1)), 1.0, 0.002);
    if (!c.bend) {
      EXPECT_LT(std::abs(pieces.at(1, 1)), 0.01);  // a uniform channel: nothing comes back
    }
  }
}

// A two-port channel run twice, each port excited in turn: the full S-matrix.
struct TwoPort {
  std::complex<double> s11, s21, s12, s22;
};
inline TwoPort RunChannel(const std::vector<std::string>& walls, ChannelPort p1, ChannelPort p2, bool portsFirst) {
  const SResult a = RunForS("w", ChannelTask(walls, {p1, p2}, 1, portsFirst));
  const SResult b = RunForS("w", ChannelTask(walls, {p1, p2}, 2, portsFirst));
  if (a.n != 2 || b.n != 2) {
    ADD_FAILURE() << "no two-port S-matrix";
    return {};
  }
  return {a.at(1, 1), a.at(2, 1), b.at(1, 2), b.at(2, 2)};
}

// Channels into every border of the box: straight from border to border (with the walls
// drawn to the borders, or past them) and round an L.
struct BorderChannel {
  const char* name;
  WallPieces walls;
  ChannelPort p1, p2;
  bool straight;
};
inline std::vector<BorderChannel> BorderChannels() {
  return {
      {"left to right", {{{0, 10}, {40, 10}}, {{0, 20}, {40, 20}}}, {Border::Left, 11, 20}, {Border::Right, 11, 20}, true},
      {"bottom to top", {{{10, 0}, {10, 40}}, {{20, 0}, {20, 40}}}, {Border::Bottom, 11, 20}, {Border::Top, 11, 20}, true},
      {"bottom to top, walls past the borders",
       {{{10, -5}, {10, 45}}, {{20, -5}, {20, 45}}},
       {Border::Bottom, 11, 20},
       {Border::Top, 11, 20},
       true},
      {"left to top",
       {{{0, 10}, {30, 10}, {30, 40}}, {{0, 20}, {20, 20}, {20, 40}}},
       {Border::Left, 11, 20},
       {Border::Top, 21, 30},
       false},
      {"left to bottom",
       {{{0, 30}, {30, 30}, {30, 0}}, {{0, 20}, {20, 20}, {20, 0}}},
       {Border::Left, 21, 30},
       {Border::Bottom, 21, 30},
       false},
      {"bottom to right",
       {{{10, 0}, {10, 30}, {40, 30}}, {{20, 0}, {20, 20}, {40, 20}}},
       {Border::Bottom, 11, 20},
       {Border::Right, 21, 30},
       false},
      {"top to right",
       {{{10, 40}, {10, 10}, {40, 10}}, {{20, 40}, {20, 20}, {40, 20}}},
       {Border::Top, 11, 20},
       {Border::Right, 11, 20},
       false},
  };
}

// Each of them, with the walls listed before the ports and after them, is lossless from either
// port and reciprocal, and a straight one is matched.
inline void ExpectChannelsIntoEveryBorderLossless() {
  for (const BorderChannel& c : BorderChannels())
    for (bool portsFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (portsFirst ? ", ports first" : ", walls first"));
      const TwoPort s = RunChannel(PolylineWalls(c.walls), c.p1, c.p2, portsFirst);
      EXPECT_NEAR(std::norm(s.s11) + std::norm(s.s21), 1.0, 0.002) << "|S11| " << std::abs(s.s11) << ", |S21| " << std::abs(s.s21);
      EXPECT_NEAR(std::norm(s.s22) + std::norm(s.s12), 1.0, 0.002) << "|S22| " << std::abs(s.s22) << ", |S12| " << std::abs(s.s12);
      EXPECT_NEAR(std::abs(s.s21), std::abs(s.s12), 0.002);
      if (c.straight) {
        EXPECT_LT(std::abs(s.s11), 0.01);
        EXPECT_LT(std::abs(s.s22), 0.01);
      }
    }
}

// A channel 10 steps wide from each border, closed 30 mm in by a magnetic rectangle whose face
// meets both wall lines, the lines drawn towards the rectangle or away from it, listed before it
// or (with the ports first) after it; and the same channel drawn as one U-shaped contour whose
// end lies on that face. (A rectangle's frame reaches one step above its Ymax; a contour's edge
// takes its own row or column and the one above it or to its right.)
struct ClosedChannel {
  std::string name;
  ChannelPort port;
  std::vector<std::string> walls;
  bool towards, portsFirst;
  std::string contour;
};
inline std::vector<ClosedChannel> ClosedChannels() {
  using Vertex = std::pair<int, int>;
  const struct {
    const char* name;
    Border side;
    Vertex lower[2], upper[2];  // each wall line from the border to the rectangle
    std::string rect;
    std::vector<Vertex> contour;
  } sides[] = {
      {"left", Border::Left, {{0, 10}, {30, 10}}, {{0, 20}, {30, 20}}, RectWall(30, 33, 10, 20),
       {{0, 10}, {30, 10}, {30, 20}, {0, 20}}},
      {"right", Border::Right, {{40, 10}, {10, 10}}, {{40, 20}, {10, 20}}, RectWall(7, 10, 10, 20),
       {{40, 10}, {9, 10}, {9, 20}, {40, 20}}},
      {"bottom", Border::Bottom, {{10, 0}, {10, 30}}, {{20, 0}, {20, 30}}, RectWall(10, 20, 30, 33),
       {{10, 0}, {10, 30}, {20, 30}, {20, 0}}},
      {"top", Border::Top, {{10, 40}, {10, 10}}, {{20, 40}, {20, 10}}, RectWall(10, 20, 7, 10),
       {{10, 40}, {10, 10}, {20, 10}, {20, 40}}},
  };
  std::vector<ClosedChannel> channels;
  for (const auto& side : sides) {
    const ChannelPort port{side.side, 11, 20};
    const std::string contour = PolylineWall(side.contour);
    for (bool towards : {true, false})
      for (bool portsFirst : {false, true}) {
        auto line = [&](const Vertex* v) { return PolylineWall({v[towards ? 0 : 1], v[towards ? 1 : 0]}); };
        channels.push_back({std::string(side.name) + (towards ? ", lines towards" : ", lines away from") +
                                " the rectangle" + (portsFirst ? ", ports first" : ""),
                            port, {line(side.lower), line(side.upper), side.rect}, towards, portsFirst, contour});
      }
  }
  const ChannelPort left{Border::Left, 11, 20};
  const std::string contour = channels.front().contour;
  channels.push_back({"left, closing polyline", left,
                      {PolylineWall({{0, 10}, {30, 10}}), PolylineWall({{0, 20}, {30, 20}}),
                       PolylineWall({{30, 10}, {30, 20}})},
                      true, false, contour});
  channels.push_back({"left, lines into the rectangle", left,
                      {PolylineWall({{0, 10}, {32, 10}}), PolylineWall({{0, 20}, {32, 20}}), RectWall(30, 34, 10, 20)},
                      true, false, contour});
  return channels;
}

// Each reflects all the power, exactly as the contour does: the corners are closed whichever
// way the lines were drawn and whichever block comes first.
inline void ExpectRectangleClosesAChannelAsAPolyline() {
  std::string lastContour;
  SResult whole;
  for (const ClosedChannel& c : ClosedChannels()) {
    SCOPED_TRACE(c.name);
    if (c.contour != lastContour) {
      whole = RunForS("w", ChannelTask({c.contour}, {c.port}));
      lastContour = c.contour;
      ASSERT_EQ(whole.n, 1);
      EXPECT_NEAR(std::abs(whole.at(1, 1)), 1.0, 0.002);
    }
    const SResult s = RunForS("w", ChannelTask(c.walls, {c.port}, 1, c.portsFirst));
    ASSERT_EQ(s.n, 1);
    EXPECT_NEAR(std::abs(s.at(1, 1) - whole.at(1, 1)), 0.0, 1e-9)
        << "|S11| " << std::abs(s.at(1, 1)) << " at " << std::arg(s.at(1, 1)) * 180 / M_PI << " deg, the contour's "
        << std::abs(whole.at(1, 1)) << " at " << std::arg(whole.at(1, 1)) * 180 / M_PI;
  }
}

// Straight channels between magnetic walls, each fed by plane-wave ports whose apertures end on
// the walls' faces (`port1`, `port2`), and the ports drawn one node longer, reaching into a wall
// at one end or at both (`long1`, `long2`).
struct PortIntoWallChannel {
  const char* name;
  std::vector<std::string> walls;
  ChannelPort port1, port2, long1, long2;
};
inline std::vector<PortIntoWallChannel> PortsIntoWalls() {
  // Lines at 10 and 20 mm take rows 10-11 and 20-21: the faces are rows 11 and 20. Rectangles
  // from 8 to 10 and 20 to 22 mm: their frames reach one step above, to 11 and 23, so the faces
  // are again 11 and 20 in y, but 10 and 20 in x.
  const std::vector<std::string> lines = PolylineWalls({{{0, 10}, {40, 10}}, {{0, 20}, {40, 20}}});
  const std::vector<std::string> rectsY = {RectWall(0, 40, 8, 10), RectWall(0, 40, 20, 22)};
  const std::vector<std::string> rectsX = {RectWall(8, 10, 0, 40), RectWall(20, 22, 0, 40)};
  const ChannelPort left{Border::Left, 11, 20}, right{Border::Right, 11, 20};
  const ChannelPort bottom{Border::Bottom, 10, 20}, top{Border::Top, 10, 20};
  return {
      {"lines, port 2 a node longer at its top", lines, left, right, left, {Border::Right, 11, 21}},
      {"lines, port 1 a node longer at its bottom", lines, left, right, {Border::Left, 10, 20}, right},
      {"lines, both ports a node longer at both ends", lines, left, right, {Border::Left, 10, 21},
       {Border::Right, 10, 21}},
      {"rectangles along x, port 2 a node longer", rectsY, left, right, left, {Border::Right, 10, 20}},
      {"rectangles along x, both ports a node longer at both ends", rectsY, left, right, {Border::Left, 10, 21},
       {Border::Right, 10, 21}},
      {"rectangles along y, port 2 a node longer at its left", rectsX, bottom, top, bottom, {Border::Top, 9, 20}},
      {"rectangles along y, port 1 a node longer at its right", rectsX, bottom, top, {Border::Bottom, 10, 21}, top},
  };
}

// Wall nodes carry no wave: a port reaching into a wall scatters exactly as the port that ends
// on its face, losslessly and reciprocally, in either block order.
inline void ExpectPortsReachingIntoWallsAreMatched() {
  for (const PortIntoWallChannel& c : PortsIntoWalls())
    for (bool portsFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (portsFirst ? ", ports first" : ""));
      const TwoPort matched = RunChannel(c.walls, c.port1, c.port2, portsFirst);
      const TwoPort drawn = RunChannel(c.walls, c.long1, c.long2, portsFirst);
      EXPECT_NEAR(std::norm(drawn.s11) + std::norm(drawn.s21), 1.0, 0.002);
      EXPECT_NEAR(std::norm(drawn.s22) + std::norm(drawn.s12), 1.0, 0.002);
      EXPECT_NEAR(std::abs(drawn.s21), std::abs(drawn.s12), 0.002);
      EXPECT_NEAR(std::abs(drawn.s11 - matched.s11), 0.0, 1e-9);
      EXPECT_NEAR(std::abs(drawn.s21 - matched.s21), 0.0, 1e-9);
      EXPECT_NEAR(std::abs(drawn.s12 - matched.s12), 0.0, 1e-9);
      EXPECT_NEAR(std::abs(drawn.s22 - matched.s22), 0.0, 1e-9);
    }
}

// The channels above as tasks, port 1 driven (the closed ones with their lines drawn towards
// the rectangle, the ports drawn into walls at both ends): name and text.
inline std::vector<std::pair<std::string, std::string>> WallChannelTasks() {
  std::vector<std::pair<std::string, std::string>> tasks;
  for (const BorderChannel& c : BorderChannels())
    tasks.emplace_back(c.name, ChannelTask(PolylineWalls(c.walls), {c.p1, c.p2}));
  for (const ClosedChannel& c : ClosedChannels())
    if (c.towards && !c.portsFirst) tasks.emplace_back(c.name, ChannelTask(c.walls, {c.port}));
  for (const PortIntoWallChannel& c : PortsIntoWalls())
    if (c.long1.lo != c.port1.lo && c.long1.hi != c.port1.hi)
      tasks.emplace_back(c.name, ChannelTask(c.walls, {c.long1, c.long2}));
  return tasks;
}

// A through channel for walls drawn inside it: magnetic lines at 4 and 26 mm across a 60 x 30 mm
// box on a 0.5 mm grid, plane-wave ports from 4.5 to 26 mm (the lines' faces) at both ends, 3 GHz,
// port 1 driven; the given magnetic blocks linked at the middle of the box. The channel runs
// along x (lines at y = 4 and 26, ports at x = 0 and 60) or, `upright`, along y.
inline std::string MidChannelTask(const std::vector<std::string>& walls, bool upright = false) {
  const char* port = upright ? "INPUT_Y" : "INPUT_X";
  auto line = [&](const char* at) {
    const std::string c = at;
    return "POLYGON_STAT MAGNETIC;\n" +
           (upright ? "L " + c + "; 0;\nL " + c + "; 30;\nL " + c + "; 60;\n" : "L 0; " + c + ";\nL 30; " + c + ";\nL 60; " + c + ";\n");
  };
  std::string topo = "BLOCK 1;\n" + line("4") + "END_B\nBLOCK 2;\n" + line("26") + "END_B\n" + "BLOCK 3;\n" + port +
                     " MAGNETIC; 4.5; 26; 0; 1e6; 1; 0; 0;\nEND_B\nBLOCK 4;\n" + port +
                     " MAGNETIC; 4.5; 26; 0; 1e6; 0; 0; 0;\nEND_B\n";
  std::string links = std::string("T 1; 0; 0;\nT 2; 0; 0;\nT 3; 0; 0;\nT 4; ") + (upright ? "0; 60" : "60; 0") + ";\n";
  for (size_t k = 0; k < walls.size(); ++k) {
    const std::string n = std::to_string(k + 5);
    topo += "BLOCK " + n + ";\n" + walls[k] + "END_B\n";
    links += "T " + n + (upright ? "; 15; 30;\n" : "; 30; 15;\n");
  }
  return OneStep(std::string("LONG_UNIT mm;\nX_MIN 0;\nX_MAX ") + (upright ? "30" : "60") + ";\nY_MIN 0;\nY_MAX " +
                     (upright ? "60" : "30") + ";\nDELTA 0.5;\nTIME_UNIT ns;\nTIME 0; 2;\nFREQ_UNIT GHz;\nFREQ 3;\n",
                 topo, links, "FILE w;\nSMATRIX w; 3; 1; 2;\n");
}

// A ring sector (magnetic, or of the given kind) from fi0 to fi1 degrees, radii in mm, as the
// designer writes it.
inline std::string SectorWall(double rmin, double rmax, double fi0, double fi1, const char* kind = "MAGNETIC") {
  char text[160];
  std::snprintf(text, sizeof text, "CIRCLE_STAT %s; %g; %g; %.9f; %.9f;\n", kind, rmin, rmax, fi0 * M_PI / 180,
                fi1 * M_PI / 180);
  return text;
}

// The outline of that sector as one closed polygon: out along fi0, round the outer arc, in
// along fi1 and back round the inner arc, a vertex every 5 degrees.
inline std::string SectorOutlineWall(double rmin, double rmax, double fi0, double fi1, const char* kind = "MAGNETIC") {
  std::string text = std::string("POLYGON_STAT ") + kind + ";\n";
  const int steps = std::max(1, (int)std::lround((fi1 - fi0) / 5));
  auto vertex = [&](double r, double fi) {
    char line[96];
    std::snprintf(line, sizeof line, "L %.6f; %.6f;\n", r * std::cos(fi * M_PI / 180), r * std::sin(fi * M_PI / 180));
    text += line;
  };
  for (int k = 0; k <= steps; ++k) vertex(rmax, fi0 + (fi1 - fi0) * k / steps);
  for (int k = steps; k >= 0; --k) vertex(rmin, fi0 + (fi1 - fi0) * k / steps);
  vertex(rmax, fi0);
  return text;
}

// An annulus of radii 3 and 6 mm in the middle of the channel, drawn as ring sectors in one
// block or in pieces, scatters as its outline drawn as a polygon, within what the grid allows,
// and loses and makes no power. The pieces meet at odd angles too, and cross 0 as the designer
// writes such a sector: two blocks, one ending on 2 pi.
inline void ExpectRingSectorsScatterAsTheirOutline() {
  struct Drawing {
    const char* name;
    std::vector<std::pair<double, double>> pieces;  // degrees
  };
  const struct {
    double fi0, fi1;
    std::vector<Drawing> drawings;
  } annuli[] = {
      {0, 90, {{"one block", {{0, 90}}}, {"halves", {{0, 45}, {45, 90}}}}},
      {0, 180, {{"one block", {{0, 180}}}, {"halves", {{0, 90}, {90, 180}}}}},
      {90, 270, {{"one block", {{90, 270}}}, {"halves", {{90, 180}, {180, 270}}}}},
      {0, 270, {{"one block", {{0, 270}}}, {"split at 137", {{0, 137}, {137, 270}}}}},
      {-90, 90, {{"crossing 0", {{270, 360}, {0, 90}}}, {"four pieces", {{270, 315}, {315, 360}, {0, 45}, {45, 90}}}}},
      {0, 360,
       {{"one block", {{0, 360}}},
        {"halves", {{0, 180}, {180, 360}}},
        {"quarters", {{0, 90}, {90, 180}, {180, 270}, {270, 360}}},
        {"-30 to 330, crossing 0", {{330, 360}, {0, 330}}}}},
  };
  for (const auto& a : annuli) {
    const SResult outline = RunForS("w", MidChannelTask({SectorOutlineWall(3, 6, a.fi0, a.fi1)}));
    ASSERT_EQ(outline.n, 2);
    for (const Drawing& d : a.drawings) {
      SCOPED_TRACE(std::to_string((int)a.fi0) + " to " + std::to_string((int)a.fi1) + " degrees, " + d.name);
      std::vector<std::string> walls;
      for (const auto& [fi0, fi1] : d.pieces) walls.push_back(SectorWall(3, 6, fi0, fi1));
      const SResult s = RunForS("w", MidChannelTask(walls));
      ASSERT_EQ(s.n, 2);
      EXPECT_NEAR(std::abs(s.at(1, 1)), std::abs(outline.at(1, 1)), 0.03);
      EXPECT_NEAR(std::abs(s.at(2, 1)), std::abs(outline.at(2, 1)), 0.03);
      EXPECT_NEAR(std::norm(s.at(1, 1)) + std::norm(s.at(2, 1)), 1.0, 2e-3);
    }
  }
}

// Metal and absorber ring sectors in the middle of the channel scatter as their outlines drawn
// as polygons of the same kind, within what the grid allows. An absorber's band steps along its
// arcs as the outline's staircase does, so it scatters as its outline within 0.003 (what the
// outline itself moves by between a vertex every degree and every ten); rings, pies and a ring
// open by 20 degrees across 0.
inline void ExpectMetalAndAbsorberSectorsScatterAsTheirOutline() {
  const struct {
    const char* kind;
    double rmin, rmax, fi0, fi1;  // mm, degrees
  } sectors[] = {{"METAL", 3, 6, 0, 90},        {"METAL", 1.3, 7.4, 17, 143},    {"METAL", 4, 8, 200, 250},
                 {"ABSORBER", 3, 6, 0, 90},     {"ABSORBER", 1.3, 7.4, 17, 143}, {"ABSORBER", 3, 6, 30, 60},
                 {"ABSORBER", 3, 6, 10, 350},   {"ABSORBER", 3, 6, 30, 210},     {"ABSORBER", 3, 6, 90, 270},
                 {"ABSORBER", 0, 6, 30, 120},   {"ABSORBER", 0, 6, 0, 180}};
  for (const auto& c : sectors) {
    const double within = std::strcmp(c.kind, "ABSORBER") == 0 ? 0.003 : 0.01;
    SCOPED_TRACE(std::string(c.kind) + " from " + std::to_string((int)c.fi0) + " to " + std::to_string((int)c.fi1) +
                 " degrees");
    const SResult outline = RunForS("w", MidChannelTask({SectorOutlineWall(c.rmin, c.rmax, c.fi0, c.fi1, c.kind)}));
    const SResult s = RunForS("w", MidChannelTask({SectorWall(c.rmin, c.rmax, c.fi0, c.fi1, c.kind)}));
    ASSERT_EQ(outline.n, 2);
    ASSERT_EQ(s.n, 2);
    EXPECT_NEAR(std::abs(s.at(1, 1)), std::abs(outline.at(1, 1)), within);
    EXPECT_NEAR(std::abs(s.at(2, 1)), std::abs(outline.at(2, 1)), within);
  }
}

// Septa across the channel with a free end 0.5 mm (one step) short of the other line's face:
// standing on the lower line and hanging from the upper one, or in the upright channel reaching
// right from the left line and left from the right one; upright, or leaning by one node or by
// six either way, so that their free ends point in all eight directions. The upright ones are
// drawn from the line to the free end and from the end to the line, the leaning ones one way or
// the other across the table. Every free end stops on the node it was drawn to: the step of gap
// passes a wave as the upright septum's does (a free end one node longer closes it, one node
// shorter passes a quarter more), a septum leaning either way scatters alike but for the
// staircase of its slant, and the upright ones exactly alike.
inline void ExpectFreeEndsStopWhereDrawn() {
  const struct {
    const char* name;
    bool upright;
    double x0, y0, x1, y1;  // from the line to the free end, relative to the middle of the box
  } septa[] = {
      {"standing", false, 0, -11, 0, 10.5},
      {"hanging", false, 0, 11, 0, -10},
      {"reaching right", true, -11, 0, 10.5, 0},
      {"reaching left", true, 11, 0, -10, 0},
  };
  SResult first;
  for (const auto& c : septa) {
    double straight = 0;  // |S21| of the upright septum of this side
    for (int lean : {0, 1, 6}) {
      double leaning[2] = {0, 0};  // |S21| leaning one way and the other
      for (int side = 0; side < (lean ? 2 : 1); ++side) {
        // The end on the line moves along it: the free end stays where it was.
        const double shift = (side ? -0.5 : 0.5) * lean;
        const double x0 = c.x0 + (c.upright ? 0 : shift), y0 = c.y0 + (c.upright ? shift : 0);
        for (bool fromEnd : {false, true}) {
          if (lean && fromEnd != ((side == 1) == (lean == 1))) continue;
          SCOPED_TRACE(std::string(c.name) + ", leaning " + std::to_string(lean) + (side ? " nodes one way" : " nodes the other") +
                       (fromEnd ? ", drawn from its free end" : ", drawn from the line"));
          const double ax = fromEnd ? c.x1 : x0, ay = fromEnd ? c.y1 : y0, bx = fromEnd ? x0 : c.x1, by = fromEnd ? y0 : c.y1;
          char wall[160];
          std::snprintf(wall, sizeof wall, "POLYGON_STAT MAGNETIC;\nL %g; %g;\nL %g; %g;\nL %g; %g;\n", ax, ay, bx, by, bx,
                        by);
          const SResult s = RunForS("w", MidChannelTask({wall}, c.upright));
          ASSERT_EQ(s.n, 2);
          const double s21 = std::abs(s.at(2, 1));
          EXPECT_GT(s21, 0.2);  // the gap passes a wave
          EXPECT_NEAR(std::norm(s.at(1, 1)) + std::norm(s21), 1.0, 2e-3);
          if (lean == 0) {
            if (first.n == 0) first = s;
            straight = s21;
            EXPECT_NEAR(std::abs(s.at(1, 1) - first.at(1, 1)), 0.0, 1e-6);
            EXPECT_NEAR(std::abs(s.at(2, 1) - first.at(2, 1)), 0.0, 1e-6);
          }
          EXPECT_NEAR(s21, straight, 0.01);
          leaning[side] = s21;
        }
      }
      // A free end reached by a shallow walk going down takes its own row: the walk's last row of
      // squares steps down onto it, one step more than the mirror image's staircase has there.
      if (lean) EXPECT_NEAR(leaning[0], leaning[1], 4e-3) << c.name << ", leaning " << lean << " nodes either way";
    }
  }
}

// A septum in a channel between magnetic lines at y = 4 and 14 mm (faces 4.5 and 14) across a
// 100 x 18 mm box on a 0.5 mm grid, plane-wave ports from 4.5 to 14 mm at x = 0 and 100, 3 GHz,
// port 1 driven; the septum's vertices in mm.
inline std::string SeptumChannelTask(const std::vector<std::pair<double, double>>& septum) {
  auto line = [](double y) {
    char text[128];
    std::snprintf(text, sizeof text, "POLYGON_STAT MAGNETIC;\nL 0; %g;\nL 50; %g;\nL 100; %g;\n", y, y, y);
    return std::string(text);
  };
  std::string wall = "POLYGON_STAT MAGNETIC;\n";
  for (const auto& [x, y] : septum) {
    char text[64];
    std::snprintf(text, sizeof text, "L %g; %g;\n", x, y);
    wall += text;
  }
  const std::string topo = "BLOCK 1;\n" + line(4) + "END_B\nBLOCK 2;\n" + line(14) +
                           "END_B\nBLOCK 3;\nINPUT_X MAGNETIC; 4.5; 14; 0; 1e6; 1; 0; 0;\nEND_B\n"
                           "BLOCK 4;\nINPUT_X MAGNETIC; 4.5; 14; 0; 1e6; 0; 0; 0;\nEND_B\nBLOCK 5;\n" +
                           wall + "END_B\n";
  return OneStep("LONG_UNIT mm;\nX_MIN 0;\nX_MAX 100;\nY_MIN 0;\nY_MAX 18;\nDELTA 0.5;\nTIME_UNIT ns;\nTIME 0; 2;\n"
                 "FREQ_UNIT GHz;\nFREQ 3;\n",
                 topo, "T 1; 0; 0;\nT 2; 0; 0;\nT 3; 0; 0;\nT 4; 100; 0;\nT 5; 0; 0;\n", "FILE w;\nSMATRIX w; 3; 1; 2;\n");
}

// Slanting septa from one line whose free end stops one step short of the other line's face, at
// 2:1, 3:1 and 45 degrees, rising from the lower line and falling from the upper one, each with
// its mirror image across x = 50, each drawn from either end and, as the designer writes a
// two-point wall, through its midpoint. Each end stays where it was drawn: the gap passes a
// wave (an end past it closes the gap), power is kept, and a septum scatters exactly alike
// however it is drawn. (A mirror image differs by the walk's own staircase, which at a free
// end leaves the end's row as wide as the walk's first or last run.)
inline void ExpectFreeEndsStayInsideTheirSegmentAtEverySlope() {
  using Points = std::vector<std::pair<double, double>>;
  const struct {
    const char* name;
    Points septum, mirror;
  } septa[] = {
      {"rising at 2:1", {{59.5, 4}, {40.5, 13.5}}, {{40.5, 4}, {59.5, 13.5}}},
      {"rising at 3:1", {{64.25, 4}, {35.75, 13.5}}, {{35.75, 4}, {64.25, 13.5}}},
      {"rising at 45 degrees", {{54.75, 4}, {45.25, 13.5}}, {{45.25, 4}, {54.75, 13.5}}},
      {"falling at 45 degrees", {{45.5, 14}, {55, 5}}, {{54.5, 14}, {45, 5}}},
      {"falling at 2:1", {{41, 14}, {59, 5}}, {{59, 14}, {41, 5}}},
  };
  for (const auto& c : septa) {
    for (int side = 0; side < 2; ++side) {
      const Points& drawn = side ? c.mirror : c.septum;
      const std::pair<double, double> a = drawn[0], z = drawn[1], mid{(a.first + z.first) / 2, (a.second + z.second) / 2};
      SResult first;
      for (const Points& wall : {Points{a, z, z}, Points{z, a, a}, Points{a, mid, z}, Points{z, mid, a}}) {
        SCOPED_TRACE(std::string(c.name) + (side ? ", mirrored" : "") + ", drawn from (" + std::to_string(wall[0].first) +
                     ", " + std::to_string(wall[0].second) + ")" + (wall[1] == mid ? " through its midpoint" : ""));
        const SResult s = RunForS("w", SeptumChannelTask(wall));
        ASSERT_EQ(s.n, 2);
        EXPECT_GT(std::abs(s.at(2, 1)), 0.1);  // the gap passes a wave
        EXPECT_NEAR(std::norm(s.at(1, 1)) + std::norm(s.at(2, 1)), 1.0, 2e-3);
        if (first.n == 0) first = s;
        EXPECT_NEAR(std::abs(s.at(1, 1) - first.at(1, 1)), 0.0, 1e-9);
        EXPECT_NEAR(std::abs(s.at(2, 1) - first.at(2, 1)), 0.0, 1e-9);
      }
    }
  }
}

// Walls inside a channel, port 1 driven: a ring drawn as two sectors that cross 0 and a septum
// with a free end.
inline std::vector<std::pair<std::string, std::string>> MidChannelTasks() {
  return {{"ring of two sectors crossing 0", MidChannelTask({SectorWall(3, 6, 330, 360), SectorWall(3, 6, 0, 330)})},
          {"septum with a free end", MidChannelTask({"POLYGON_STAT MAGNETIC;\nL 0; 11;\nL 0; -10;\nL 0; -10;\n"})}};
}
