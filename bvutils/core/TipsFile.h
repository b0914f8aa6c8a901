#pragma once
// The tips file and the walk through its tips, without any window.
//
// The file is 8-bit text (UTF-8 here), one tip per line. A line ends at CR, and an LF right after
// that CR belongs to the break; a bare LF does not end a line and stays in the tip. Ctrl+Z ends the
// text. Every line is a tip, an empty one too; the last line counts without a break after it, and
// a break at the very end adds no empty tip. Lines may be of any length; a tip shows its first
// MaxTipBytes, and only the first MaxTextBytes of a file are read, so that a file of any size
// (or one that never ends) is read in bounded time and the dialog stays responsive. Only a
// regular file is read: a pipe or a device could keep the caller waiting for ever.
//
// Reading is streamed: counting keeps no line at all, and fetching a tip keeps only the line being
// read. Each fetch reads the file again from its beginning, so a file that changes while the
// dialog is open shows what it holds now.
//
//   TipCycle tips{path};
//   if (tips.Count() == 0) return;            // missing, unreadable or empty
//   tips.Start(RandomTipIndex(tips.Count()));
//   show(tips.Text()); ... tips.Next(); show(tips.Text());

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>

class QIODevice;

namespace tips {

// Counts and indexes are 16-bit; a longer file offers its first 65 535 lines only.
inline constexpr std::uint16_t MaxTipCount = 65535;
// Far beyond what the tip panel shows, and beyond any real tips file.
inline constexpr qint64 MaxTipBytes = 16 * 1024;
inline constexpr qint64 MaxTextBytes = 16 * 1024 * 1024;

// What a fetch gives when no line at all can be read.
QString ErrorLoadingTip();

// The number of tips from the device's current position to the end of the text, at most
// MaxTipCount. A read error ends the text where it happens.
std::uint16_t CountTips(QIODevice& in);

// Tip `index` (from 1) from the device's current position; the last line when there are fewer;
// ErrorLoadingTip() when there is no line (index 0 reads no line either).
QString ReadTip(QIODevice& in, std::uint16_t index);

// The same over a file opened anew by path; a file that cannot be opened, or is not a regular
// file, counts 0 tips and gives ErrorLoadingTip().
std::uint16_t CountTipsInFile(const QString& path);
QString ReadTipFromFile(const QString& path, std::uint16_t index);

// The tip after `index`, back to 1 after `count`.
std::uint16_t NextTipIndex(std::uint16_t index, std::uint16_t count);

// A uniformly random tip number from 1 to count (count > 0), from a generator seeded by the clock.
std::uint16_t RandomTipIndex(std::uint16_t count);

// The tips of one file as the dialog walks them: the count, the tip shown and its text.
class TipCycle {
public:
    // Counts the tips of the file at `path` (0 when it cannot be read).
    explicit TipCycle(QString path);

    std::uint16_t Count() const { return m_count; }
    std::uint16_t Index() const { return m_index; }
    const QString& Text() const { return m_text; }

    // Shows tip `index` (1 … Count()).
    void Start(std::uint16_t index);
    // Shows the next tip, wrapping after the last.
    void Next();

private:
    QString m_path;
    std::uint16_t m_count = 0;
    std::uint16_t m_index = 0;
    QString m_text;
};

} // namespace tips
