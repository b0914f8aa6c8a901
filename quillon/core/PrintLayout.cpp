/*
 * Turns text into positioned lines and pages by arithmetic alone, asking the caller's TextMetrics
 * for widths. Paginate calls LayoutBody once per page on the rest of the text; LayoutBody has
 * LineScanner::Scan find where each line ends and the next begins, then Runs split that line at
 * its tabs. Progress is carried in offsets: Scan's next becomes the start of the following line,
 * and charsProcessed moves Paginate to the following page. Scan and Runs have to measure alike, or
 * drawn text would not fit where the wrapping assumed.
 */
#include "PrintLayout.h"

#include "DocumentNames.h"

#include <algorithm>

namespace printlayout {

QString PrintText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) {
        text += line;
        // SkipBreak takes this LF CR pair as one break, so the layout shows no empty line between
        // two lines.
        text += QLatin1String("\n\r");
    }
    return text;
}

QString Title(const QString& documentPath) {
    return QStringLiteral("Quillon: ") + docnames::FileNamePart(documentPath);
}

QString HeaderLine(const QString& title, int page) {
    return title + QStringLiteral("   Page:") + QString::number(page);
}

int HeaderHeight(int titleTextHeight) {
    // Multiplies before dividing to stay in integers: a title 33 high gives 396 / 10 = 39.
    return titleTextHeight * 12 / 10;
}

TRect BodyRect(int pageWidth, int pageHeight, int headerHeight) {
    // On a page 1000 high with a header of 60, the body runs from 60 to 940.
    return {0, headerHeight, pageWidth, pageHeight - headerHeight};
}

namespace {

bool IsBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Length of the character at i (a surrogate pair counts as one).
qsizetype CharLength(QStringView text, qsizetype i) {
    return (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2
                                                                                              : 1;
}

// Past the line break at i: LF CR and CR LF are one break.
qsizetype SkipBreak(QStringView text, qsizetype i) {
    const QChar first = text[i++];
    // Only two different break characters pair up, so LF LF stays two breaks and keeps its empty
    // line.
    if (i < text.size() && IsBreak(text[i]) && text[i] != first)
        ++i;
    return i;
}

struct LineScanner {
    QStringView text;
    const TextMetrics& m;
    int tabWidth;
    int avail;

    // A position already on a stop moves on to the next one: with tabWidth 40, x = 39 gives 40 and
    // x = 40 gives 80. tabWidth must not be 0.
    int NextTab(int x) const { return (x / tabWidth + 1) * tabWidth; }

    // Where the visual line starting at `start` ends and where the next one begins.
    void Scan(qsizetype start, qsizetype& end, qsizetype& next) const {
        const qsizetype n = text.size();
        int segX = 0; // x where the current tab-free segment starts
        qsizetype segStart = start;
        qsizetype lastBlank = -1; // a blank the line may end before
        qsizetype i = start;
        while (i < n) {
            const QChar c = text[i];
            if (IsBreak(c)) {
                end = i;
                next = SkipBreak(text, i);
                return;
            }
            if (c == QLatin1Char('\t')) {
                const int x = NextTab(segX + m.width(text.mid(segStart, i - segStart)));
                // The i > start test here and below accepts a line's first character however wide
                // it is, so next always ends up past start and the caller's loop advances.
                if (x > avail && i > start) {
                    Wrap(i, i, end, next);
                    return;
                }
                segX = x;
                segStart = i + 1;
                lastBlank = i;
                ++i;
                continue;
            }
            const qsizetype len = CharLength(text, i);
            // Whole-segment measuring, so kerning and fractional advances count as drawn.
            const int x = segX + m.width(text.mid(segStart, i + len - segStart));
            if (x > avail && i > start) {
                if (c == QLatin1Char(' '))
                    Wrap(i, i, end, next);
                else if (lastBlank >= 0)
                    Wrap(lastBlank, lastBlank, end, next);
                else
                    end = next = i; // one word wider than the body: break inside it
                return;
            }
            if (c == QLatin1Char(' '))
                lastBlank = i;
            i += len;
        }
        end = next = n;
    }

    // Ends the line before the blank at `at`; the blanks there, and a line break right after
    // them, are used up.
    void Wrap(qsizetype lineEnd, qsizetype at, qsizetype& end, qsizetype& next) const {
        end = lineEnd;
        qsizetype j = at;
        while (j < text.size() && (text[j] == QLatin1Char(' ') || text[j] == QLatin1Char('\t')))
            ++j;
        // Without this, a break just behind the blanks would open the next line and print as an
        // empty one.
        if (j < text.size() && IsBreak(text[j]))
            j = SkipBreak(text, j);
        next = j;
    }

    std::vector<Run> Runs(qsizetype start, qsizetype end, int left) const {
        std::vector<Run> runs;
        int segX = 0;
        qsizetype segStart = start;
        // Runs on to i == end to close the last segment; text[end] is not read, as end may be the
        // text's size.
        for (qsizetype i = start; i <= end; ++i) {
            if (i < end && text[i] != QLatin1Char('\t'))
                continue;
            const qsizetype len = i - segStart;
            // Adjacent tabs leave an empty segment, which gives no run but still moves segX to the
            // next stop.
            if (len > 0)
                runs.push_back({left + segX, segStart, len});
            // Tab stops count from the left margin, not the body's edge: with left 8, tabWidth 40
            // and an "a" 10 wide, "a\tb" puts its runs at x = 8 and x = 48.
            if (i < end)
                segX = NextTab(segX + m.width(text.mid(segStart, len)));
            segStart = i + 1;
        }
        return runs;
    }
};

} // namespace

BodyLayout LayoutBody(QStringView text, int width, int height, const TextMetrics& metrics,
                      const BodyParams& params) {
    // With an average width of 10, a body 500 wide and the default parameters, left is 10, tab
    // stops lie 50 apart and 480 remains for text.
    const int ave = std::max(1, metrics.aveCharWidth);
    const int lineHeight = std::max(1, metrics.lineHeight);
    const int left = params.leftMargin * ave;
    const LineScanner scan{text, metrics, std::max(1, params.tabLength * ave),
                           width - left - params.rightMargin * ave};
    BodyLayout layout;
    qsizetype pos = 0;
    int y = 0;
    // A height of 100 with lines of 30 takes tops 0, 30 and 60, leaving heightUsed at 90. A break
    // that ends the text adds no empty line after it.
    while (pos < text.size() && y + lineHeight <= height) {
        qsizetype end = pos, next = pos;
        scan.Scan(pos, end, next);
        layout.lines.push_back({y, pos, end, scan.Runs(pos, end, left)});
        y += lineHeight;
        pos = next;
    }
    layout.charsProcessed = pos;
    layout.heightUsed = y;
    return layout;
}

std::vector<Page> Paginate(const QString& text, int width, int height, const TextMetrics& metrics,
                           const BodyParams& params) {
    std::vector<Page> pages;
    qsizetype offset = 0;
    while (offset < text.size()) {
        Page page;
        page.number = static_cast<int>(pages.size()) + 1;
        page.start = offset;
        // Scan never looks at text before a line's start, so cutting at a line boundary wraps the
        // rest just as one continuous layout would. A break pair is used up whole, so no page
        // opens on its second half.
        page.body = LayoutBody(QStringView(text).mid(offset), width, height, metrics, params);
        offset += page.body.charsProcessed;
        // Stays 0 only when not even one line fits the height, which would be the same on every
        // further page.
        const bool stuck = page.body.charsProcessed == 0;
        pages.push_back(std::move(page));
        if (stuck)
            break;
    }
    return pages;
}

} // namespace printlayout
