// Draws the program's icon in the style of its window: on black, a light blue elbow over a blue
// button column, yellow lines of text and a white quill. One list of shapes, on a 256-unit
// square, is written out twice: as an SVG for the scalable icon and painted by Qt into a PNG for
// each fixed size, so the two never drift apart.
//
//   make-icon OUTDIR ID
//
// writes OUTDIR/hicolor/scalable/apps/ID.svg and OUTDIR/hicolor/NxN/apps/ID.png.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QString>

#include <cstdio>
#include <vector>

namespace {

constexpr int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The window's default colours (red, green, blue).
constexpr QRgb Black = 0x000000, Blue = 0x0000FF, LightBlue = 0x0080FF, Yellow = 0xFFFF00,
               White = 0xFFFFFF;

// A path of straight lines and cubic curves, in units of the 256-unit square.
struct TStep {
    char Kind; // 'M' move, 'L' line, 'C' curve (three points), 'Z' close
    std::vector<QPointF> Points;
};

struct TShape {
    QRgb Color;
    std::vector<TStep> Steps;
};

// A quarter circle drawn as one cubic, from `from` to `to`, bulging away from `centre`.
TStep Quarter(QPointF centre, QPointF from, QPointF to) {
    constexpr double k = 0.5522847498; // the usual cubic approximation of a circle
    return {'C', {from + (to - centre) * k, to + (from - centre) * k, to}};
}

TShape RoundedRect(QRgb color, double l, double t, double r, double b, double radius) {
    const double x0 = l + radius, x1 = r - radius, y0 = t + radius, y1 = b - radius;
    return {color,
            {{'M', {{x0, t}}},
             {'L', {{x1, t}}},
             Quarter({x1, y0}, {x1, t}, {r, y0}),
             {'L', {{r, y1}}},
             Quarter({x1, y1}, {r, y1}, {x1, b}),
             {'L', {{x0, b}}},
             Quarter({x0, y1}, {x0, b}, {l, y1}),
             {'L', {{l, y0}}},
             Quarter({x0, y0}, {l, y0}, {x0, t}),
             {'Z', {}}}};
}

TShape Rect(QRgb color, double l, double t, double r, double b) {
    return {color, {{'M', {{l, t}}}, {'L', {{r, t}}}, {'L', {{r, b}}}, {'L', {{l, b}}}, {'Z', {}}}};
}

std::vector<TShape> Shapes() {
    std::vector<TShape> shapes;
    shapes.push_back(RoundedRect(Black, 8, 8, 248, 248, 40));
    // The elbow: a wide outer curve at the top left, a tight inner one where column and bar meet.
    shapes.push_back({LightBlue,
                      {{'M', {{30, 112}}},
                       {'L', {{30, 84}}},
                       Quarter({84, 84}, {30, 84}, {84, 30}),
                       {'L', {{226, 30}}},
                       {'L', {{226, 62}}},
                       {'L', {{104, 62}}},
                       Quarter({104, 82}, {104, 62}, {84, 82}),
                       {'L', {{84, 112}}},
                       {'Z', {}}}});
    // The button column, three slots apart.
    for (int k = 0; k < 3; ++k)
        shapes.push_back(Rect(Blue, 30, 120 + k * 40, 84, 152 + k * 40));
    // Lines of text.
    const double ends[] = {222, 196, 214, 168};
    for (int k = 0; k < 4; ++k)
        shapes.push_back(RoundedRect(Yellow, 102, 90 + k * 34, ends[k], 104 + k * 34, 7));
    // The quill, its tip at the bottom left, its vane sweeping up to the right.
    shapes.push_back({White,
                      {{'M', {{96, 238}}},
                       {'C', {{112, 178}, {150, 112}, {236, 70}}},
                       {'C', {{214, 132}, {170, 184}, {118, 204}}},
                       {'L', {{106, 226}}},
                       {'Z', {}}}});
    // Its shaft, in black across the vane.
    shapes.push_back({Black,
                      {{'M', {{100, 234}}},
                       {'C', {{130, 170}, {170, 118}, {226, 80}}},
                       {'L', {{229, 84}}},
                       {'C', {{176, 124}, {136, 174}, {105, 236}}},
                       {'Z', {}}}});
    return shapes;
}

QString Number(double v) {
    return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString SvgPath(const TShape& s) {
    QString d;
    for (const TStep& step : s.Steps) {
        if (!d.isEmpty())
            d += QLatin1Char(' ');
        d += QLatin1Char(step.Kind);
        for (const QPointF& p : step.Points)
            d += QStringLiteral(" %1,%2").arg(Number(p.x()), Number(p.y()));
    }
    return QStringLiteral("  <path fill=\"#%1\" d=\"%2\"/>\n")
        .arg(QString::number(s.Color, 16).rightJustified(6, QLatin1Char('0')), d);
}

QPainterPath PainterPath(const TShape& s) {
    QPainterPath path;
    for (const TStep& step : s.Steps) {
        switch (step.Kind) {
        case 'M':
            path.moveTo(step.Points[0]);
            break;
        case 'L':
            path.lineTo(step.Points[0]);
            break;
        case 'C':
            path.cubicTo(step.Points[0], step.Points[1], step.Points[2]);
            break;
        default:
            path.closeSubpath();
        }
    }
    return path;
}

bool Write(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
           f.flush();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-icon OUTDIR ID\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor");
    const QString id = QString::fromLocal8Bit(argv[2]);
    const std::vector<TShape> shapes = Shapes();

    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" "
                                 "height=\"256\" viewBox=\"0 0 256 256\">\n");
    for (const TShape& s : shapes)
        svg += SvgPath(s);
    svg += QStringLiteral("</svg>\n");
    bool ok = Write(QStringLiteral("%1/scalable/apps/%2.svg").arg(out, id), svg.toUtf8());

    for (int size : Sizes) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.scale(size / 256.0, size / 256.0);
        for (const TShape& s : shapes)
            p.fillPath(PainterPath(s), QColor::fromRgb(s.Color));
        p.end();
        const QString file = QStringLiteral("%1/%2x%2/apps/%3.png").arg(out).arg(size).arg(id);
        QDir().mkpath(QFileInfo(file).absolutePath());
        ok = image.save(file, "PNG") && ok;
    }
    if (!ok)
        std::fprintf(stderr, "make-icon: cannot write the icons under %s\n", argv[1]);
    return ok ? 0 : 1;
}
