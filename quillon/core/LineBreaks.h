#pragma once
// Line breaks as a document holds them: every CR LF, LF, lone CR and U+2029 of a file is one '\n'
// in the text, which remembers which of them it was. The decoder splits them off, the encoder
// writes them back, and a document's format says which is the most common.

#include "TextBuffer.h"
#include "TextFileFormat.h"

#include <QStringView>

#include <algorithm>
#include <iterator>
#include <vector>

// The line ends of the piece being decoded, and a tally over the whole file.
class Breaks {
public:
    void Add(LineEnd end) {
        m_ends.push_back(end);
        ++m_counts[int(end)];
    }
    const std::vector<LineEnd>& Piece() const { return m_ends; }
    void NextPiece() { m_ends.clear(); }
    // Adds the tally of other, which counted a part of the same file.
    void Count(const Breaks& other) {
        for (std::size_t i = 0; i < std::size(m_counts); ++i)
            m_counts[i] += other.m_counts[i];
    }

    // More than one kind of line end.
    bool Mixed() const {
        return std::count_if(std::begin(m_counts), std::end(m_counts),
                             [](qsizetype n) { return n > 0; }) > 1;
    }

    // The file's most common style; LF, the native one, for a file without any break.
    LineEnd MostCommon() const {
        LineEnd most = LineEnd::Lf;
        for (LineEnd end : {LineEnd::CrLf, LineEnd::Cr})
            if (m_counts[int(end)] > m_counts[int(most)])
                most = end;
        return most;
    }

private:
    std::vector<LineEnd> m_ends;
    qsizetype m_counts[4] = {};
};

// Takes the LF, CR LF or lone CR at p (which is one of them) into breaks. A CR that ends input
// which is not the last may be the first half of a CR LF: then nothing is taken, and false says
// to wait for more.
template <typename Unit>
bool TakeLineBreak(const Unit*& p, const Unit* end, bool last, Breaks& breaks) {
    if (*p == Unit('\n')) {
        ++p;
        breaks.Add(LineEnd::Lf);
        return true;
    }
    if (p + 1 == end && !last)
        return false;
    const bool crlf = p + 1 < end && p[1] == Unit('\n');
    p += crlf ? 2 : 1;
    breaks.Add(crlf ? LineEnd::CrLf : LineEnd::Cr);
    return true;
}

// Turns CR LF, lone CR, LF and U+2029 in units[0, n) into '\n', in place. Returns how many units
// it took (all but a CR that may wait for its LF) and sets *kept to how many are left.
qsizetype SplitLineEnds(char16_t* units, qsizetype n, bool last, Breaks& breaks, qsizetype* kept);

// The units a line end stands for in the file.
QStringView UnitsOf(LineEnd end);

// Sets the format's line end to the text's most common one (the buffer's default when it has no
// break) and says whether the text mixes them.
void ReadLineEnds(const TextBuffer& buffer, TextFileFormat& format);
