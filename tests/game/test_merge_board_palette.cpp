// The merge board's artwork: every sprite the board names is in the catalogue, and the palette stays
// apart for players with any of the three common colour deficiencies.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_merge_board_support.h"

namespace mergetest {
namespace {

namespace fs = std::filesystem;

// Checks the drawings on disk against the names and the palette that the board uses, without
// running a board. One test looks up each sprite name in the catalogue and then looks for its
// drawing. The other takes the first fill colour of each piece, converts it to CIELAB as four
// kinds of vision see it, and demands a minimum CIEDE2000 distance between pairs. A file that
// cannot be opened reads as an empty string here, so the failure appears later, in the parsing or
// in the colour.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Lab {
  double L, a, b;
};

// Undoes the sRGB curve, because the matrices below work on linear light: a channel of 0.5 becomes
// about 0.214.
double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Dichromat simulation (Machado, Oliveira and Fernandes 2009, severity 1) in linear sRGB, then CIELAB.
Lab ToLab(eng::Color c, const double (*m)[3]) {
  double r = Linear(c.r), g = Linear(c.g), b = Linear(c.b);
  // A null matrix stands for normal vision and skips the simulation.
  if (m) {
    const double v[3] = {r, g, b};
    double o[3];
    // The matrices can leave the displayable range: pure green gives 1.052583 in the red of the
    // first one, which is cut to 1.
    for (int i = 0; i < 3; ++i) o[i] = std::clamp(m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2], 0.0, 1.0);
    r = o[0], g = o[1], b = o[2];
  }
  const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  // Cube root with a straight piece near black, where the root would be too steep; both branches
  // give 6/29 at the joint.
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  // Dividing by the white point makes white come out as L 100 with a and b near 0.
  const double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double Rad(double d) { return d * 3.14159265358979323846 / 180; }

double DeltaE2000(Lab p, Lab q) {
  const double cb = (std::hypot(p.a, p.b) + std::hypot(q.a, q.b)) / 2;
  // Stretches the a axis for dull colours: at zero chroma g is 0.5, so a grows by half, and for
  // vivid colours g falls towards 0.
  const double g = 0.5 * (1 - std::sqrt(std::pow(cb, 7) / (std::pow(cb, 7) + std::pow(25.0, 7))));
  const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
  const double c1 = std::hypot(a1, p.b), c2 = std::hypot(a2, q.b);
  auto hue = [](double b, double a) {
    double h = std::atan2(b, a) * 180 / 3.14159265358979323846;
    return h < 0 ? h + 360 : h;
  };
  // A pure grey has no hue, so 0 stands in for it.
  const double h1 = c1 ? hue(p.b, a1) : 0, h2 = c2 ? hue(q.b, a2) : 0;
  double dh = 0;
  if (c1 * c2 != 0) {
    dh = h2 - h1;
    // Takes the short way round the circle: from 350 to 10 degrees is -340, which becomes +20.
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dL = q.L - p.L, dC = c2 - c1, dH = 2 * std::sqrt(c1 * c2) * std::sin(Rad(dh / 2));
  const double Lb = (p.L + q.L) / 2, cbp = (c1 + c2) / 2;
  // If one colour is grey its hue is 0, so the plain sum is the hue of the other one.
  double hb = h1 + h2;
  // Averages across the 0 degree seam: 350 and 10 lie more than 180 apart and sum to 360, so the
  // mean is 0 and not 180.
  if (c1 * c2 != 0)
    hb = std::abs(h1 - h2) <= 180 ? (h1 + h2) / 2
                                  : (h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2);
  const double t = 1 - 0.17 * std::cos(Rad(hb - 30)) + 0.24 * std::cos(Rad(2 * hb)) +
                   0.32 * std::cos(Rad(3 * hb + 6)) - 0.20 * std::cos(Rad(4 * hb - 63));
  // This term peaks at hue 275, in the blues, where rt ties the chroma and hue differences
  // together.
  const double dth = 30 * std::exp(-std::pow((hb - 275) / 25, 2));
  const double rc = 2 * std::sqrt(std::pow(cbp, 7) / (std::pow(cbp, 7) + std::pow(25.0, 7)));
  const double sl = 1 + 0.015 * std::pow(Lb - 50, 2) / std::sqrt(20 + std::pow(Lb - 50, 2));
  const double sc = 1 + 0.045 * cbp, sh = 1 + 0.015 * cbp * t, rt = -std::sin(Rad(2 * dth)) * rc;
  return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                   rt * (dC / sc) * (dH / sh));
}

// In all three matrices each row sums to 1 within rounding, so greys stay grey.
const double kProtanopia[3][3] = {
    {0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}};
const double kDeuteranopia[3][3] = {
    {0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
const double kTritanopia[3][3] = {
    {1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}};

// The slab colour of a piece: the first fill of its drawing.
eng::Color BodyColour(const std::string& svg) {
  const auto at = svg.find("fill=\"#");
  // The match is seven characters long with the hash at offset 6, so this cuts out the hash and
  // six digits. A drawing without such a fill gives the clear colour.
  return at == std::string::npos ? eng::Color::Clear()
                                 : eng::ParseColor(nlohmann::json(svg.substr(at + 6, 7)));
}

TEST(MergeBoardArt, EverySpriteTheBoardNamesIsDrawn) {
  const fs::path data = TM_SOURCE_DATA_DIR;
  const auto catalogue = nlohmann::json::parse(ReadText(data / "Textures" / "merge.sprites.json"));
  std::vector<std::string> names = merge::PieceColorsSprites();
  for (const auto& n : merge::PieceColorsSpritesOfTarget()) names.push_back(n);
  for (const char* n :
       {merge::kSpriteContainer, merge::kSpriteOutline, merge::kSpriteHidePiece, merge::kSpriteHideCover,
        merge::kSpriteOverBase, merge::kSpriteOverBaseWaitOpen, merge::kSpriteOverDisposable,
        merge::kSpriteLockGray, merge::kSpriteLockBlack, merge::kSpriteUnlockYellow,
        merge::kSpriteBadgePlusOne, merge::kSpriteBadgeVideo, merge::kSpriteSpark})
    names.push_back(n);
  for (const std::string& n : names) {
    // Must stop the test here: indexing a constant JSON object with a missing key is undefined.
    ASSERT_TRUE(catalogue.contains(n)) << n;
    const std::string texture = catalogue[n]["texture"];
    EXPECT_TRUE(fs::exists(data / (texture + ".svg"))) << n;
  }
}

TEST(MergeBoardArt, ThePaletteStaysApartForEveryVision) {
  std::vector<eng::Color> palette;
  // Files count from 1 and the palette from 0, so piece_01 becomes entry 0.
  for (int i = 1; i <= merge::kPaletteSize; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "piece_%02d.svg", i);
    palette.push_back(BodyColour(ReadText(fs::path(TM_SOURCE_DATA_DIR) / "Textures" / "merge" / name)));
  }
  const eng::Color faceDown =
      BodyColour(ReadText(fs::path(TM_SOURCE_DATA_DIR) / "Textures" / "merge" / "piece_hide.svg"));
  // A level shows entries 0-9 or 5-14 together; those pairs must stay well apart (CIEDE2000 10 is a
  // difference anyone sees at a glance), and every pair and the face-down slab clearly apart.
  const struct {
    const char* name;
    const double (*m)[3];
  } visions[] = {{"normal", nullptr},
                 {"protanopia", kProtanopia},
                 {"deuteranopia", kDeuteranopia},
                 {"tritanopia", kTritanopia}};
  for (const auto& v : visions) {
    SCOPED_TRACE(v.name);
    // Start far above any real distance, so the first pair replaces them.
    double together = 1e9, any = 1e9, hidden = 1e9;
    for (int i = 0; i < merge::kPaletteSize; ++i) {
      hidden = std::min(hidden, DeltaE2000(ToLab(palette[i], v.m), ToLab(faceDown, v.m)));
      for (int j = i + 1; j < merge::kPaletteSize; ++j) {
        const double d = DeltaE2000(ToLab(palette[i], v.m), ToLab(palette[j], v.m));
        any = std::min(any, d);
        // Entries 5 to 9 belong to both ranges. A pair such as 2 and 12 fits neither, so it counts
        // only towards the minimum over all pairs.
        if ((i < 10 && j < 10) || (i >= 5 && j >= 5)) together = std::min(together, d);
      }
    }
    EXPECT_GE(together, 10.0);
    EXPECT_GE(any, 10.0);
    EXPECT_GE(hidden, 10.0);
  }
}

}  // namespace
}  // namespace mergetest
