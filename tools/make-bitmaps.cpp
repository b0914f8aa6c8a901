// Draws the bitmaps of the utility library as palette BMP files:
//
//     make-bitmaps <output folder>
//
// writes BACK.bmp (81 x 81, 256-colour palette: the maker's logo tile, pale grey and lilac on
// white) and DYK.bmp (142 x 34, 16 colours: a light bulb beside "Did you know...?" on pale
// yellow). Shapes are sampled 4 x 4 per pixel and each pixel takes the nearest palette colour, so
// edges are smooth within the palette. The lettering is a small pixel font of this file, so the
// output depends on nothing but this file and every run makes the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgb {
    double R, G, B;
};

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

// A picture in full colour, painted shape by shape with coverage.
class Picture {
public:
    Picture(int w, int h, Rgb background) : W(w), H(h), m_px(size_t(w) * h, background) {}

    // Paints `color` where `inside` holds, weighted by the share of 4 x 4 samples inside.
    void Fill(const std::function<bool(double x, double y)>& inside, Rgb color) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                int hits = 0;
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i)
                        hits += inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) ? 1 : 0;
                if (hits)
                    At(x, y) = Mix(At(x, y), color, hits / 16.0);
            }
    }
    Rgb& At(int x, int y) { return m_px[size_t(y) * W + x]; }

    const int W, H;

private:
    std::vector<Rgb> m_px;
};

bool InRing(double x, double y, double cx, double cy, double r0, double r1) {
    const double d = std::hypot(x - cx, y - cy);
    return d >= r0 && d <= r1;
}

bool InBox(double x, double y, double l, double t, double r, double b) {
    return x >= l && x < r && y >= t && y < b;
}

// ---- BMP output

void Put16(std::string& s, unsigned v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, unsigned v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

int Nearest(const std::vector<Rgb>& palette, Rgb c) {
    int best = 0;
    double bestD = 1e18;
    for (size_t i = 0; i < palette.size(); ++i) {
        const double d = std::pow(palette[i].R - c.R, 2) + std::pow(palette[i].G - c.G, 2) +
                         std::pow(palette[i].B - c.B, 2);
        if (d < bestD) {
            bestD = d;
            best = int(i);
        }
    }
    return best;
}

// A bottom-up palette BMP of 4 or 8 bits per pixel.
bool WriteBmp(const std::filesystem::path& file, Picture& pic, const std::vector<Rgb>& palette,
              int bits) {
    const int colours = 1 << bits;
    const int rowBytes = ((pic.W * bits + 31) / 32) * 4;
    const unsigned offset = 14 + 40 + colours * 4;
    std::string s;
    s += "BM";
    Put32(s, offset + rowBytes * pic.H);
    Put32(s, 0);
    Put32(s, offset);
    Put32(s, 40);
    Put32(s, pic.W);
    Put32(s, pic.H);
    Put16(s, 1);
    Put16(s, bits);
    Put32(s, 0); // no compression
    Put32(s, rowBytes * pic.H);
    Put32(s, 3780); // 96 pixels per inch
    Put32(s, 3780);
    Put32(s, colours);
    Put32(s, 0);
    for (int i = 0; i < colours; ++i) {
        const Rgb c = i < int(palette.size()) ? palette[i] : Rgb{0, 0, 0};
        s += char(std::lround(c.B));
        s += char(std::lround(c.G));
        s += char(std::lround(c.R));
        s += char(0);
    }
    for (int y = pic.H - 1; y >= 0; --y) {
        std::string row(rowBytes, '\0');
        for (int x = 0; x < pic.W; ++x) {
            const int index = Nearest(palette, pic.At(x, y));
            if (bits == 8)
                row[x] = char(index);
            else
                row[x / 2] = char(row[x / 2] | (x % 2 ? index : index << 4));
        }
        s += row;
    }
    std::ofstream out(file, std::ios::binary);
    out.write(s.data(), std::streamsize(s.size()));
    return bool(out);
}

// ---- BACK: the logo tile

const Rgb White{255, 255, 255};
const Rgb PaleGrey{212, 212, 216};
const Rgb Lilac{200, 170, 220};

// Blends of the three colours, in steps, make up the palette.
std::vector<Rgb> BackPalette() {
    std::vector<Rgb> p;
    const Rgb ends[][2] = {{White, PaleGrey}, {White, Lilac}, {PaleGrey, Lilac}};
    for (const auto& e : ends)
        for (int k = 0; k < 32; ++k)
            p.push_back(Mix(e[0], e[1], k / 31.0));
    return p;
}

void DrawBack(Picture& pic) {
    const double c = 40.5;
    // A pale grey ring...
    pic.Fill([&](double x, double y) { return InRing(x, y, c, c, 27, 32); }, PaleGrey);
    // ...with four small diamonds on its axes, which line up from tile to tile...
    for (const auto& [dx, dy] : {std::pair{0.0, -36.0}, {0.0, 36.0}, {-36.0, 0.0}, {36.0, 0.0}})
        pic.Fill(
            [&](double x, double y) { return std::fabs(x - c - dx) + std::fabs(y - c - dy) < 3.5; },
            PaleGrey);
    // ...and a lilac B inside: a stem and two bowls.
    pic.Fill(
        [&](double x, double y) {
            const bool stem = InBox(x, y, 28, 22, 34, 59);
            const bool upper = x >= 33 && InRing(x, y, 38, 31.5, 4, 9.5);
            const bool lower = x >= 33 && InRing(x, y, 39, 49.5, 4, 9.5);
            const bool bars = InBox(x, y, 33, 22, 38, 26.5) || InBox(x, y, 33, 36.5, 39, 44.5) ||
                              InBox(x, y, 33, 54.5, 39, 59);
            return stem || upper || lower || bars;
        },
        Lilac);
}

// ---- DYK: the heading with the bulb

const Rgb PaleYellow{255, 255, 204};
const Rgb Ink{32, 32, 96};
const Rgb Glass{255, 224, 64};
const Rgb Shine{255, 255, 240};
const Rgb Outline{96, 80, 32};
const Rgb Metal{168, 168, 168};
const Rgb MetalDark{104, 104, 104};
const Rgb Filament{240, 120, 0};

std::vector<Rgb> DykPalette() {
    return {PaleYellow,
            Ink,
            Mix(PaleYellow, Ink, 0.25),
            Mix(PaleYellow, Ink, 0.5),
            Mix(PaleYellow, Ink, 0.75),
            Glass,
            Shine,
            Outline,
            Mix(PaleYellow, Outline, 0.5),
            Mix(Glass, Outline, 0.5),
            Metal,
            MetalDark,
            Filament,
            Mix(Glass, Filament, 0.5),
            Mix(PaleYellow, Metal, 0.5),
            Mix(Glass, Shine, 0.5)};
}

// 5 x 9 glyphs: seven rows above the base line, two below for descenders.
struct Glyph {
    char Ch;
    int Width;
    const char* Rows[9];
};
const Glyph Font[] = {
    {'D', 5, {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####.", ".....", "....."}},
    {'i', 3, {".#.", "...", "##.", ".#.", ".#.", ".#.", "###", "...", "..."}},
    {'d', 5, {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####", ".....", "....."}},
    {'y', 5, {".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {'o', 5, {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###.", ".....", "....."}},
    {'u', 5, {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#", ".....", "....."}},
    {'k', 4, {"#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#", "....", "...."}},
    {'n', 5, {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#", ".....", "....."}},
    {'w', 5, {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#.", ".....", "....."}},
    {'.', 2, {"..", "..", "..", "..", "..", "##", "##", "..", ".."}},
    {'?', 5, {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#..", ".....", "....."}},
    {' ', 2, {"..", "..", "..", "..", "..", "..", "..", "..", ".."}},
};

// Draws `text` with its top at (x, y), each font dot `dot` pixels wide and high, strokes
// thickened by a third of a dot to the right so that the small heading reads as bold.
void Lettering(Picture& pic, const std::string& text, double x, double y, double dot) {
    for (char ch : text) {
        const Glyph* g = nullptr;
        for (const Glyph& f : Font)
            if (f.Ch == ch)
                g = &f;
        if (!g)
            continue;
        const double left = x;
        pic.Fill(
            [&](double px, double py) {
                const int col = int(std::floor((px - left) / dot));
                const int row = int(std::floor((py - y) / dot));
                auto on = [&](int c, int r) {
                    return c >= 0 && c < g->Width && r >= 0 && r < 9 && g->Rows[r][c] == '#';
                };
                const int back = int(std::floor((px - left - dot / 3) / dot));
                return on(col, row) || on(back, row);
            },
            Ink);
        x += (g->Width + 1) * dot;
    }
}

void DrawDyk(Picture& pic) {
    // The bulb: a round glass on a neck, a screw base below, a filament inside.
    const double cx = 16, cy = 12.5;
    auto glass = [&](double x, double y) {
        return std::hypot(x - cx, y - cy) <= 9 ||
               (y >= cy && y <= 23 && std::fabs(x - cx) <= 5.5 - (y - cy) * 0.1);
    };
    pic.Fill([&](double x, double y) { return glass(x, y) || InBox(x, y, 10, 20, 22, 24); },
             Outline);
    pic.Fill(
        [&](double x, double y) {
            return std::hypot(x - cx, y - cy) <= 7.8 ||
                   (y >= cy && y <= 22 && std::fabs(x - cx) <= 4.4 - (y - cy) * 0.1);
        },
        Glass);
    pic.Fill([&](double x, double y) { return std::hypot(x - 12.5, y - 9) <= 2.2; }, Shine);
    pic.Fill(
        [&](double x, double y) {
            const bool loop = InRing(x, y, cx, 12, 2.2, 3.2) && y <= 12;
            const bool legs = y > 12 && y < 21 &&
                              (std::fabs(x - (cx - 2.7)) < 0.6 || std::fabs(x - (cx + 2.7)) < 0.6);
            return loop || legs;
        },
        Filament);
    pic.Fill([&](double x, double y) { return InBox(x, y, 11, 23, 21, 30); }, Metal);
    for (double ty : {24.5, 26.5, 28.5})
        pic.Fill([&](double x, double y) { return InBox(x, y, 11, ty, 21, ty + 0.9); }, MetalDark);
    pic.Fill([&](double x, double y) { return InBox(x, y, 13.5, 30, 18.5, 32); }, MetalDark);
    // The heading, on the bulb's right, centred on the picture's height.
    Lettering(pic, "Did you know...?", 33, 11, 1.3);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-bitmaps <output folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    Picture back(81, 81, White);
    DrawBack(back);
    Picture dyk(142, 34, PaleYellow);
    DrawDyk(dyk);
    const bool ok = WriteBmp(dir / "BACK.bmp", back, BackPalette(), 8) &&
                    WriteBmp(dir / "DYK.bmp", dyk, DykPalette(), 4);
    if (!ok)
        std::fprintf(stderr, "make-bitmaps: cannot write to %s\n", argv[1]);
    return ok ? 0 : 1;
}
