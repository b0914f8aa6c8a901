#pragma once
// The document's text, with no window attached: the characters, the line index, the line end of
// every line as it came from the file, undo and redo with a save point, change notices and find.
//
// Positions count UTF-16 code units; a line break is one unit, '\n', whatever it was in the file.
// What it was is kept per break and follows every edit: an untouched line keeps its own line end
// whatever happens around it, and a new break takes the line end of the line it splits.
//
// Storage: the text is cut into chunks of a few thousand units, held in order in one array, with
// Fenwick trees over the chunks' unit, break and surrogate pair counts. A chunk read from a UTF-8
// file stays UTF-8 (cold) until an edit touches it, so a large file takes about its own size. An
// edit touches one chunk or a few and updates the trees in O(log n); only splitting or dropping a
// chunk rebuilds the trees, which happens once per few thousand typed units and costs microseconds
// even at 100 MB. This keeps every operation proportional to what it touches, streams well from a
// decoder and into an encoder, and stays far simpler than a balanced piece tree.
//
//   TextBuffer buf;
//   buf.Insert(0, u"first\nsecond");   // one undo step, modified
//   buf.LineOfPosition(7);             // 1
//   buf.Undo();                        // back to empty, not modified

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// Paragraph is U+2029, which ends a line as a break does.
enum class LineEnd : std::uint8_t { CrLf, Lf, Cr, Paragraph };

// What one edit did, for views and other observers. A load or reset reports the whole text
// removed and the new one inserted, with reset set.
struct TextChange {
    qsizetype position = 0;
    qsizetype removed = 0;
    qsizetype inserted = 0;
    qsizetype firstLine = 0;  // the line that holds position
    qsizetype linesAdded = 0; // negative when lines were joined
    bool reset = false;
    // Only line ends changed (SetLineEnds, or its undo): no text moved, position and sizes 0.
    bool lineEnds = false;
    // The removed text, when the edit still holds it (shared with the undo history, not copied);
    // null for resets and batches, whose removals span many pieces.
    QString removedText;
};

class TextBuffer {
    struct Chunk;

public:
    TextBuffer();
    ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // --- Reading -------------------------------------------------------------------------------
    qsizetype Length() const { return m_length; }
    // At least one: an empty text is one empty line.
    qsizetype LineCount() const { return m_breaks + 1; }
    char16_t At(qsizetype pos) const;
    QString Read(qsizetype pos, qsizetype length) const;
    QString Text() const { return Read(0, m_length); }
    // Calls visit with consecutive views covering [pos, pos + length), in order, without copying.
    // The views die with the next edit.
    void ForEachSegment(qsizetype pos, qsizetype length,
                        const std::function<void(QStringView)>& visit) const;
    // Same, with the line ends of the breaks inside each view, in order.
    void
    ForEachSegment(qsizetype pos, qsizetype length,
                   const std::function<void(QStringView, std::span<const LineEnd>)>& visit) const;

    // The whole text in order, each chunk as it is kept: units, or UTF-8 as read (with the units
    // it stands for), each with the line ends of its breaks. For writers that can take UTF-8 as
    // it is. The views die with the call.
    void ForEachPiece(
        const std::function<void(QStringView, std::span<const LineEnd>)>& units,
        const std::function<void(QByteArrayView, qsizetype, std::span<const LineEnd>)>& utf8) const;

    qsizetype LineStart(qsizetype line) const;
    // Without the line break.
    qsizetype LineLength(qsizetype line) const;
    QString Line(qsizetype line) const { return Read(LineStart(line), LineLength(line)); }
    qsizetype LineOfPosition(qsizetype pos) const;
    // The characters in [from, to) as a person counts them: a surrogate pair is one, any other
    // unit (a break, a tab, a surrogate without its other half) is one. O(log n), like the line
    // lookups, whatever the distance.
    qsizetype Characters(qsizetype from, qsizetype to) const;
    // The units of the longest line, without its break.
    qsizetype LongestLine() const;
    // The line end that ends the line; the last line has none and reports the default.
    LineEnd LineEndOf(qsizetype line) const;
    // What a break gets when it splits the last line, which has no line end of its own: the
    // file's most common one, CR LF for a new document.
    LineEnd DefaultLineEnd() const { return m_defaultEnd; }
    void SetDefaultLineEnd(LineEnd end) { m_defaultEnd = end; }

    // Raised by every change; views compare it to know they are current.
    std::uint64_t Revision() const { return m_revision; }

    // --- Editing -------------------------------------------------------------------------------
    // CR LF, lone CR, LF and U+2029 in text all become breaks that take the line end of the line
    // they split. Positions are clamped to the text. Each call is one undo step unless a
    // transaction is open; typing (single-unit inserts, mergeTyping) right behind the previous
    // one joins its step until a break or a space after a word. Each returns the position behind
    // the inserted text, as it was stored.
    qsizetype Insert(qsizetype pos, QStringView text, bool mergeTyping = false);
    qsizetype Remove(qsizetype pos, qsizetype length);
    qsizetype Replace(qsizetype pos, qsizetype length, QStringView text);
    // Puts text in exactly as it was read: its breaks are '\n' alone and ends gives the line end
    // of each, in order, as ForEachSegment reports them. False, with nothing changed, when they
    // do not match.
    bool Replace(qsizetype pos, qsizetype length, QStringView text, std::span<const LineEnd> ends);

    // Many replacements at once, each at its position in the text as it is now: sorted, not
    // overlapping. One pass over the chunks they touch, one undo step (or part of the open
    // transaction), one change notice spanning them all. Breaks in the new texts take the line
    // end of the line they land in, as with Replace.
    struct Replacement {
        qsizetype pos = 0;
        qsizetype length = 0;
        QString text; // shared, so a thousand equal replacements hold one copy
    };
    void ReplaceMany(std::span<const Replacement> replacements);

    // Gives every break the line end `end`, as one undo step (or part of the open transaction),
    // and makes it the default for new breaks. Returns how many breaks changed; none is no step.
    qsizetype SetLineEnds(LineEnd end);
    // Gives each break the line end at its index in ends, as one step; false, with nothing
    // changed, when ends does not hold one per break.
    bool SetLineEnds(std::span<const LineEnd> ends);
    // The line end of every break, in order.
    std::vector<LineEnd> LineEnds() const;

    // Groups every edit until the matching End into one undo step; nests.
    void BeginTransaction();
    void EndTransaction();

    // --- Undo ----------------------------------------------------------------------------------
    bool CanUndo() const;
    bool CanRedo() const;
    // Each returns where the caret belongs afterwards (behind the restored text), or -1 when there
    // was nothing to do.
    qsizetype Undo();
    qsizetype Redo();
    int UndoLimit() const { return m_undoLimit; }
    void SetUndoLimit(int steps);

    // Modified means "not at the save point": undoing back to the saved text clears it.
    bool Modified() const;
    void SetSavePoint();
    // True forgets the save point (no undo or redo reaches it); false sets it here.
    void SetModified(bool modified);

    // --- Loading -------------------------------------------------------------------------------
    // Replaces the whole text without undo: Clear, then Append decoded pieces in order, then
    // FinishLoad. Append takes text whose breaks are '\n' with one line end each, in order.
    void Clear();
    void SetText(QStringView text); // breaks as for Insert, taking the default line end
    void Append(QStringView text, std::span<const LineEnd> ends);
    // The same from valid UTF-8 (the reader checked it), kept as UTF-8 until an edit touches it:
    // a byte per ASCII character instead of two. Blocks hold whole code points; the buffer keeps
    // the block itself, so a reader hands over a fresh one each time.
    void AppendUtf8(QByteArray block, std::span<const LineEnd> ends);
    // The same in two steps: CutUtf8 cuts the block into chunks and counts them, and needs
    // nothing of a buffer, so a reader can run it on another thread while it reads on; the
    // blocks are then appended in order.
    class ColdBlock {
    public:
        ColdBlock();
        ColdBlock(ColdBlock&&) noexcept;
        ColdBlock& operator=(ColdBlock&&) noexcept;
        ~ColdBlock();

    private:
        friend class TextBuffer;
        std::vector<Chunk> m_chunks;
    };
    static ColdBlock CutUtf8(QByteArray block, std::span<const LineEnd> ends);
    void AppendUtf8(ColdBlock block);
    void FinishLoad();
    // Takes the whole text of other, which was loaded apart (so a failed load leaves this one
    // as it was); other is left empty. No undo, not modified.
    void Adopt(TextBuffer& other);

    // --- Find ----------------------------------------------------------------------------------
    // The first occurrence of needle lying wholly inside [from, to), or the last one when
    // backward; -1 when none. Never copies the text. Empty needles are never found.
    qsizetype Find(QStringView needle, qsizetype from, qsizetype to,
                   Qt::CaseSensitivity cs = Qt::CaseInsensitive, bool backward = false) const;

    // --- Observers -----------------------------------------------------------------------------
    using Listener = std::function<void(const TextChange&)>;
    int Subscribe(Listener listener);
    void Unsubscribe(int id);

    // For tests: the chunk invariants hold (sizes, counts, trees).
    bool CheckInvariants() const;

private:
    struct Edit;
    struct Step;
    class Fenwick;

    qsizetype ChunkAt(qsizetype pos, qsizetype* offset) const;
    qsizetype ChunkOfBreak(qsizetype breakIndex, qsizetype* breaksBefore) const;
    qsizetype ChunkStart(qsizetype chunk) const;
    static char16_t UnitBefore(const std::vector<Chunk>& chunks, std::size_t chunk);
    static char16_t LastUnit(const Chunk& c);
    static QStringView UnitsOf(const Chunk& c, QString& scratch);
    // The same through a cache of the last cold chunk decoded, for lookups that come back to
    // one chunk again and again (find next after find next, the characters around a match). The
    // view lasts until the next call; no code of others may run while it is held.
    QStringView CachedUnitsOf(const Chunk& c) const;
    // Turns a cold chunk (kept as UTF-8) into units, before an edit.
    static void Warm(Chunk& c);
    qsizetype PairsBefore(qsizetype pos) const;
    void RebuildTrees();
    void RecountPairs(std::size_t from, std::size_t to, bool updateTree);
    void Reset(qsizetype removed, qsizetype linesBefore);
    template <typename Visit> void WalkChunks(qsizetype pos, qsizetype length, Visit visit) const;
    static qsizetype Fill(std::vector<Chunk>& chunks, QStringView text,
                          std::span<const LineEnd> ends);
    qsizetype FindForward(QStringView needle, qsizetype from, qsizetype to,
                          Qt::CaseSensitivity cs) const;
    void ChunkChanged(qsizetype chunk, qsizetype units, qsizetype breaks);
    qsizetype Change(qsizetype pos, qsizetype length, QStringView text, bool mergeTyping);
    void Normalize(QStringView text, LineEnd end, QString& out, std::vector<LineEnd>& ends) const;
    void RawInsert(qsizetype pos, QStringView text, std::span<const LineEnd> ends);
    struct BatchOp;
    void RawBatch(std::span<const BatchOp> ops, std::vector<Edit>* record);
    TextChange ApplyBatch(std::span<const BatchOp> ops, std::vector<Edit>* record);
    void ApplyLineEnds(std::span<const LineEnd> ends);
    // Applies the batch as one undo step and tells the listeners.
    void CommitBatch(std::span<const BatchOp> ops);
    template <typename It> It ReplayBatch(It from, It to, bool undo, qsizetype* caret);
    void RawRemove(qsizetype pos, qsizetype length, QString* text, std::vector<LineEnd>* ends);
    void Apply(qsizetype pos, qsizetype removeLength, QStringView text,
               std::span<const LineEnd> ends, bool mergeTyping);
    void Record(Edit edit, bool mergeTyping);
    void Notify(const TextChange& change);
    void TrimHistory();

    std::vector<Chunk> m_chunks;
    std::unique_ptr<Fenwick> m_units;
    std::unique_ptr<Fenwick> m_breakTree;
    std::unique_ptr<Fenwick> m_pairTree; // surrogate pairs per chunk
    qsizetype m_length = 0;
    qsizetype m_breaks = 0;
    LineEnd m_defaultEnd = LineEnd::CrLf;
    std::uint64_t m_revision = 0;

    std::vector<Step> m_history; // undo steps; m_done of them are applied
    std::size_t m_done = 0;
    // Index in the history at which the text equals the saved one; -1 when unreachable.
    std::ptrdiff_t m_savePoint = 0;
    int m_undoLimit = 100;
    int m_transactionDepth = 0;
    bool m_transactionOpened = false;
    bool m_typingOpen = false; // the last step may take more typing
    int m_nextBatch = 1;

    struct DecodedChunk {
        const char* bytes = nullptr; // the cold chunk's bytes, which no other chunk has
        qsizetype size = 0;
        std::uint64_t revision = 0;
        QString units;
    };
    mutable DecodedChunk m_decoded;

    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextListener = 1;
};
