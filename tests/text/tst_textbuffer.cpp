// The text buffer against a plain string model: random edits, undo, redo, transactions and save
// points, compared after every step; then the rules the model cannot pick at random.

#include "TextBuffer.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The simplest thing that could be right: the whole text and one line end per break, with a
// snapshot per undo step.
struct Model {
    struct State {
        QString text;
        std::vector<LineEnd> ends;
    };
    State now;
    std::vector<State> undo; // states before each applied step
    std::vector<State> redo;
    std::ptrdiff_t savePoint = 0; // index into undo's depth; -1 unreachable
    LineEnd defaultEnd = LineEnd::CrLf;

    qsizetype LineOf(qsizetype pos) const { return now.text.first(pos).count(u'\n'); }
    LineEnd EndOfLine(qsizetype line) const {
        return line < qsizetype(now.ends.size()) ? now.ends[std::size_t(line)] : defaultEnd;
    }

    // The edit itself, on now; text may hold '\n', "\r\n", '\r' and U+2029.
    void Edit(qsizetype pos, qsizetype length, const QString& text) {
        const LineEnd split = EndOfLine(LineOf(pos));
        const qsizetype firstBreak = LineOf(pos);
        const qsizetype gone = now.text.sliced(pos, length).count(u'\n');
        now.ends.erase(now.ends.begin() + firstBreak, now.ends.begin() + firstBreak + gone);
        QString normal;
        std::vector<LineEnd> added;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator) {
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                normal += u'\n';
                added.push_back(c == QChar::ParagraphSeparator ? LineEnd::Paragraph : split);
            } else {
                normal += c;
            }
        }
        now.ends.insert(now.ends.begin() + firstBreak, added.begin(), added.end());
        now.text.replace(pos, length, normal);
    }

    void NewStep(int limit) {
        if (savePoint > std::ptrdiff_t(undo.size()))
            savePoint = -1;
        redo.clear();
        undo.push_back(now);
        if (qsizetype(undo.size()) > limit) {
            undo.erase(undo.begin());
            savePoint = savePoint > 0 ? savePoint - 1 : -1;
        }
    }
    bool Modified() const { return savePoint != std::ptrdiff_t(undo.size()); }
};

void Compare(const TextBuffer& buf, const Model& m, QRandomGenerator& rng, bool full) {
    QVERIFY(buf.CheckInvariants());
    QCOMPARE(buf.Length(), m.now.text.size());
    QCOMPARE(buf.Text(), m.now.text);
    QCOMPARE(buf.LineCount(), qsizetype(m.now.ends.size()) + 1);
    QCOMPARE(buf.Modified(), m.Modified());
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < m.now.text.size(); ++i)
        if (m.now.text[i] == u'\n')
            starts.push_back(i + 1);
    const qsizetype lines = qsizetype(starts.size());
    const int checks = full ? int(lines) : 12;
    for (int k = 0; k < checks; ++k) {
        const qsizetype line = full ? k : rng.bounded(int(lines));
        QCOMPARE(buf.LineStart(line), starts[std::size_t(line)]);
        const qsizetype end =
            line + 1 < lines ? starts[std::size_t(line) + 1] - 1 : m.now.text.size();
        QCOMPARE(buf.LineLength(line), end - starts[std::size_t(line)]);
        QCOMPARE(buf.LineEndOf(line), m.EndOfLine(line));
        qsizetype pos =
            starts[std::size_t(line)] + rng.bounded(int(end - starts[std::size_t(line)]) + 1);
        QCOMPARE(buf.LineOfPosition(pos), line);
        if (pos < m.now.text.size())
            QCOMPARE(buf.At(pos), m.now.text[pos].unicode());
        // A column, as the caret has one: never between the halves of a pair.
        if (pos > 0 && pos < m.now.text.size() && m.now.text[pos].isLowSurrogate() &&
            m.now.text[pos - 1].isHighSurrogate())
            --pos;
        const qsizetype from = starts[std::size_t(line)];
        QCOMPARE(buf.Characters(from, pos), m.now.text.sliced(from, pos - from).toUcs4().size());
        if (pos < m.now.text.size()) {
            // Some text from here, looked for both ways from the line's start and the end.
            const QString needle = m.now.text.sliced(
                pos, std::min<qsizetype>(1 + rng.bounded(8), m.now.text.size() - pos));
            QCOMPARE(buf.Find(needle, from, buf.Length()),
                     m.now.text.indexOf(needle, from, Qt::CaseInsensitive));
            QCOMPARE(buf.Find(needle, 0, buf.Length(), Qt::CaseSensitive, true),
                     m.now.text.lastIndexOf(needle));
        }
    }
    if (full) {
        QCOMPARE(buf.Characters(0, buf.Length()), m.now.text.toUcs4().size());
        qsizetype longest = 0;
        for (qsizetype k = 0; k < lines; ++k) {
            const qsizetype end =
                k + 1 < lines ? starts[std::size_t(k) + 1] - 1 : m.now.text.size();
            longest = std::max(longest, end - starts[std::size_t(k)]);
        }
        QCOMPARE(buf.LongestLine(), longest);
    }
}

QString RandomText(QRandomGenerator& rng, int maxLength) {
    static const char16_t alphabet[] = u"abcXYZ  \n\n\r\u2029\u00e9\u4e2d\ufdd0";
    const int n = rng.bounded(maxLength + 1);
    QString s;
    for (int i = 0; i < n; ++i) {
        if (const int odd = rng.bounded(40); odd == 0)
            s += u"\r\n";
        else if (odd == 1) // a pair; removals may cut it and leave either half alone
            s += u"\U0001F600";
        else
            s += QChar(alphabet[rng.bounded(int(std::size(alphabet)) - 1)]);
    }
    return s;
}

// Mostly lines of plain ASCII of every length, now and then a piece of RandomText: long runs of
// ASCII are read sixteen bytes at a time.
QString MostlyAscii(QRandomGenerator& rng, int length) {
    QString s;
    while (s.size() < length) {
        if (rng.bounded(8) == 0)
            s += RandomText(rng, 40);
        for (int i = rng.bounded(80); i > 0; --i)
            s += QChar(u'a' + rng.bounded(26));
        s += u'\n';
    }
    return s;
}

} // namespace

class TestTextBuffer : public QObject {
    Q_OBJECT
private slots:
    void matchesModelUnderRandomEdits_data();
    void matchesModelUnderRandomEdits();
    void typingJoinsOneUndoStepPerWord();
    void lineEndsFollowEdits_data();
    void lineEndsFollowEdits();
    void savePointAndUndoLimit();
    void findAcrossChunkEdges();
    void charactersAcrossChunkEdges();
    void changeNoticesDescribeEachEdit();
    void adoptTakesAnotherBuffersText();
    void lineEndsTurnedAllAtOnce();
};

void TestTextBuffer::matchesModelUnderRandomEdits_data() {
    QTest::addColumn<int>("startLength");
    QTest::addColumn<bool>("mostlyAscii");
    QTest::addColumn<int>("steps");
    QTest::addRow("from empty") << 0 << false << 4000;
    // Read as UTF-8 first, so the edits land in chunks still kept as UTF-8 and next to them.
    QTest::addRow("from a text read as UTF-8") << 60000 << false << 4000;
    // What is read sixteen plain bytes at a time; the edits after it are the row above's.
    QTest::addRow("from mostly ASCII read as UTF-8") << 60000 << true << 200;
}

void TestTextBuffer::matchesModelUnderRandomEdits() {
    QFETCH(int, startLength);
    QFETCH(bool, mostlyAscii);
    QFETCH(int, steps);
    QRandomGenerator rng(20261216);
    TextBuffer buf;
    Model m;
    if (startLength > 0) {
        // A U+FEFF that starts a chunk is text, not a byte-order mark to drop.
        m.Edit(0, 0,
               u"\uFEFF"_s +
                   (mostlyAscii ? MostlyAscii(rng, startLength) : RandomText(rng, startLength)));
        buf.AppendUtf8(m.now.text.toUtf8(), m.now.ends);
        buf.FinishLoad();
        Compare(buf, m, rng, true);
    }
    const int limit = 30;
    buf.SetUndoLimit(limit);
    // 0: none; 1: open, no edit yet; 2: open with its step.
    int openTransaction = 0;
    auto beginEdit = [&] {
        if (openTransaction != 2)
            m.NewStep(limit);
        if (openTransaction == 1)
            openTransaction = 2;
    };
    for (int step = 0; step < steps; ++step) {
        const int op = rng.bounded(100);
        const qsizetype len = m.now.text.size();
        if (op < 40 || len == 0) {
            const qsizetype pos = rng.bounded(int(len) + 1);
            // Now and then a paste big enough to split chunks.
            const QString text = RandomText(rng, rng.bounded(30) == 0 ? 20000 : 12);
            if (text.isEmpty())
                continue;
            beginEdit();
            m.Edit(pos, 0, text);
            buf.Insert(pos, text);
        } else if (op < 65) {
            const qsizetype pos = rng.bounded(int(len));
            const qsizetype most = rng.bounded(20) == 0 ? 30000 : 40;
            const qsizetype n = 1 + rng.bounded(int(std::min(len - pos, most)));
            beginEdit();
            m.Edit(pos, n, {});
            buf.Remove(pos, n);
        } else if (op < 68) {
            // Several replacements at once, sorted and apart.
            std::vector<TextBuffer::Replacement> many;
            std::vector<QString> texts;
            texts.reserve(8);
            qsizetype at = 0;
            for (int k = rng.bounded(1, 8); k > 0 && at < len; --k) {
                at += rng.bounded(int(std::min<qsizetype>(len - at, 3000)) + 1);
                const qsizetype n = rng.bounded(int(std::min<qsizetype>(len - at, 6)) + 1);
                texts.push_back(RandomText(rng, 6));
                many.push_back({at, n, texts.back()});
                at += n;
            }
            if (many.empty() || std::all_of(many.begin(), many.end(), [](const auto& r) {
                    return r.length == 0 && r.text.isEmpty();
                }))
                continue;
            beginEdit();
            for (auto r = many.rbegin(); r != many.rend(); ++r)
                m.Edit(r->pos, r->length, r->text);
            buf.ReplaceMany(many);
        } else if (op < 72) {
            const qsizetype pos = rng.bounded(int(len));
            const qsizetype n = 1 + rng.bounded(int(std::min<qsizetype>(len - pos, 10)));
            const QString text = RandomText(rng, 8);
            beginEdit();
            m.Edit(pos, n, text);
            buf.Replace(pos, n, text);
        } else if (op < 82 && openTransaction == 0) {
            QCOMPARE(buf.CanUndo(), !m.undo.empty());
            if (!m.undo.empty()) {
                m.redo.push_back(m.now);
                m.now = m.undo.back();
                m.undo.pop_back();
            }
            buf.Undo();
        } else if (op < 88 && openTransaction == 0) {
            QCOMPARE(buf.CanRedo(), !m.redo.empty());
            if (!m.redo.empty()) {
                m.undo.push_back(m.now);
                m.now = m.redo.back();
                m.redo.pop_back();
            }
            buf.Redo();
        } else if (op < 92 && openTransaction == 0) {
            buf.SetSavePoint();
            m.savePoint = std::ptrdiff_t(m.undo.size());
        } else if (op < 96 && openTransaction == 0) {
            buf.BeginTransaction();
            openTransaction = 1; // the model opens its step with the first edit
        } else if (openTransaction != 0) {
            buf.EndTransaction();
            openTransaction = 0;
        }
        Compare(buf, m, rng, step % 200 == 0);
        if (QTest::currentTestFailed()) {
            qWarning("failed at step %d, op %d", step, op);
            return;
        }
    }
}

void TestTextBuffer::typingJoinsOneUndoStepPerWord() {
    TextBuffer buf;
    const QString typed = u"ab cd\nef"_qs;
    for (qsizetype i = 0; i < typed.size(); ++i)
        buf.Insert(i, typed.sliced(i, 1), true);
    QCOMPARE(buf.Text(), typed);
    // Steps: "ab ", "cd", "\n", "ef".
    const QStringList expected{u"ab cd\n"_qs, u"ab cd"_qs, u"ab "_qs, u""_qs};
    for (const QString& text : expected) {
        buf.Undo();
        QCOMPARE(buf.Text(), text);
    }
    QVERIFY(!buf.CanUndo());

    // Saving closes the step: undo goes back to the saved text, not before it.
    buf.Insert(0, u"x", true);
    buf.SetSavePoint();
    buf.Insert(1, u"y", true);
    QVERIFY(buf.Modified());
    buf.Undo();
    QCOMPARE(buf.Text(), u"x"_qs);
    QVERIFY(!buf.Modified());
}

void TestTextBuffer::lineEndsFollowEdits_data() {
    QTest::addColumn<QString>("edit"); // where: "top", "inside", "join", "split", "bottom"
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("ends"); // LineEnd of each line after the edit
    // The start: a CR LF, b LF, c CR, d (no end: the default, LF here).
    QTest::addRow("a line typed at the top takes a's CR LF") << "top"
                                                             << "new\n"
                                                             << QList<int>{0, 0, 1, 2, 1};
    QTest::addRow("text typed inside b keeps every end") << "inside"
                                                         << "xyz" << QList<int>{0, 1, 2, 1};
    QTest::addRow("joining b and c keeps c's CR") << "join"
                                                  << "" << QList<int>{0, 2, 1};
    QTest::addRow("splitting b gives both halves LF") << "split"
                                                      << "\n"
                                                      << QList<int>{0, 1, 1, 2, 1};
    QTest::addRow("a line added at the bottom takes the default")
        << "bottom"
        << "\ne" << QList<int>{0, 1, 2, 1, 1};
    QTest::addRow("a pasted CR LF and paragraph separator inside c")
        << "paste"
        << "1\r\n2\u20293" << QList<int>{0, 1, 2, 3, 2, 1};
}

void TestTextBuffer::lineEndsFollowEdits() {
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QList<int>, ends);
    TextBuffer buf;
    buf.Clear();
    const std::vector<LineEnd> start{LineEnd::CrLf, LineEnd::Lf, LineEnd::Cr};
    buf.Append(u"a\nb\nc\nd", start);
    buf.SetDefaultLineEnd(LineEnd::Lf);
    buf.FinishLoad();
    if (edit == "top")
        buf.Insert(0, text);
    else if (edit == "inside")
        buf.Insert(3, text);
    else if (edit == "join")
        buf.Remove(3, 1); // b's break
    else if (edit == "split")
        buf.Insert(3, text);
    else if (edit == "bottom")
        buf.Insert(buf.Length(), text);
    else if (edit == "paste")
        buf.Insert(5, text);
    QList<int> got;
    for (qsizetype line = 0; line < buf.LineCount(); ++line)
        got << int(buf.LineEndOf(line));
    QCOMPARE(got, ends);
    // Undo brings every original end back.
    buf.Undo();
    QCOMPARE(buf.Text(), u"a\nb\nc\nd"_qs);
    for (qsizetype line = 0; line < 3; ++line)
        QCOMPARE(buf.LineEndOf(line), start[std::size_t(line)]);
}

void TestTextBuffer::savePointAndUndoLimit() {
    TextBuffer buf;
    QVERIFY(!buf.Modified());
    for (int i = 0; i < 150; ++i)
        buf.Insert(buf.Length(), u"x;");
    QVERIFY(buf.Modified());
    int undone = 0;
    while (buf.Undo() >= 0)
        ++undone;
    QCOMPARE(undone, 100);
    QCOMPARE(buf.Length(), 100); // the first 50 steps fell off the history
    QVERIFY(buf.Modified());     // and the saved empty text cannot be reached

    buf.SetModified(false);
    buf.Insert(0, u"a");
    buf.Undo();
    QVERIFY(!buf.Modified());
    buf.Redo();
    QVERIFY(buf.Modified());
    buf.SetModified(true);
    buf.Undo();
    QVERIFY(buf.Modified());

    // A transaction is one step however many edits it holds.
    buf.BeginTransaction();
    for (int i = 0; i < 500; ++i)
        buf.Insert(0, u"t");
    buf.EndTransaction();
    buf.Undo();
    QCOMPARE(buf.Length(), 100);
}

void TestTextBuffer::findAcrossChunkEdges() {
    TextBuffer buf;
    // Large enough for several chunks; the needle sits across each edge in turn.
    QString text(50000, u'.');
    buf.SetText(text);
    for (qsizetype at :
         {qsizetype(0), qsizetype(4093), qsizetype(4096), qsizetype(8190), qsizetype(49994)}) {
        buf.Replace(at, 6, u"NeEdLe");
        QCOMPARE(buf.Find(u"needle", 0, buf.Length()), at);
        QCOMPARE(buf.Find(u"needle", 0, buf.Length(), Qt::CaseSensitive), -1);
        QCOMPARE(buf.Find(u"needle", 0, buf.Length(), Qt::CaseInsensitive, true), at);
        // Wholly inside the range, or not at all.
        QCOMPARE(buf.Find(u"needle", at + 1, buf.Length()), -1);
        QCOMPARE(buf.Find(u"needle", 0, at + 5), -1);
        QCOMPARE(buf.Find(u"needle", at, at + 6), at);
        buf.Replace(at, 6, u"......");
    }
    buf.Replace(10, 2, u"ab");
    buf.Replace(30000, 2, u"ab");
    QCOMPARE(buf.Find(u"AB", 0, buf.Length()), 10);
    QCOMPARE(buf.Find(u"AB", 0, buf.Length(), Qt::CaseInsensitive, true), 30000);
    QCOMPARE(buf.Find(u"", 0, buf.Length()), -1);
    // Letters that fold to the same as the needle's first one count, as everywhere else in Qt.
    buf.Replace(20000, 6, u"\u212Aelvin");
    QCOMPARE(buf.Find(u"KELVIN", 0, buf.Length()), 20000);

    // Kept as read from UTF-8, the text is searched on its bytes: across a chunk's edge, after a
    // character of three bytes and one unit, in both cases, with a letter that folds into ASCII.
    TextBuffer cold;
    text.replace(4093, 6, u"NeEdLe"_s);
    text.replace(12000, 6, u"\u212Aelvin"_s);
    text.replace(15000, 6, u"needle"_s);
    cold.AppendUtf8(text.toUtf8(), {});
    cold.FinishLoad();
    QCOMPARE(cold.Find(u"needle", 0, cold.Length()), 4093);
    QCOMPARE(cold.Find(u"needle", 4094, cold.Length()), 15000);
    QCOMPARE(cold.Find(u"needle", 0, cold.Length(), Qt::CaseSensitive), 15000);
    QCOMPARE(cold.Find(u"KELVIN", 0, cold.Length()), 12000);
    QCOMPARE(cold.Find(u"kelvin", 0, cold.Length(), Qt::CaseSensitive), -1);
    QCOMPARE(cold.Find(u"needle", 0, 15005), 4093);
    QCOMPARE(cold.Find(u"needle", 4094, 15005), -1);
}

// Halves of a pair that lie in different chunks: edits at the edge (a removal that leaves both
// chunks, an insert, a batch, their undo) join and part them, and every count follows.
void TestTextBuffer::charactersAcrossChunkEdges() {
    const QString pair = QStringLiteral("\U0001F600");
    const qsizetype edge = 4096; // where loading ends the first chunk
    // The first chunk ends in a high half and an x, the second starts with a low half.
    const QString start = QString(edge - 2, u'a') + pair[0] + u'x' + pair[1] + QString(edge, u'b');
    TextBuffer buf;
    auto counts = [&](qsizetype aroundEdge) {
        QVERIFY(buf.CheckInvariants());
        QCOMPARE(buf.Characters(0, buf.Length()), buf.Text().toUcs4().size());
        QCOMPARE(buf.Characters(edge - 2, edge + 1), aroundEdge);
    };
    buf.SetText(start);
    counts(3); // two lone halves round the x
    buf.Remove(edge - 1, 1);
    counts(2); // joined across the edge, and a b
    buf.Insert(edge - 1, u"y");
    counts(3);
    buf.Undo();
    counts(2);

    // A batch moves the second chunk whole, behind another unit than before.
    buf.SetText(start);
    buf.ReplaceMany(std::vector<TextBuffer::Replacement>{{edge - 1, 1, {}}});
    counts(2);
    buf.Undo();
    counts(3);
    QCOMPARE(buf.Characters(edge - 1, edge - 1), 0);
}

void TestTextBuffer::changeNoticesDescribeEachEdit() {
    TextBuffer buf;
    buf.SetText(u"one\ntwo\nthree");
    std::vector<TextChange> seen;
    const int id = buf.Subscribe([&](const TextChange& c) { seen.push_back(c); });
    buf.Replace(2, 4, u"X\nY\nZ"); // "e\ntw" out: one break out, two in
    QCOMPARE(seen.size(), std::size_t(1));
    QCOMPARE(seen[0].position, 2);
    QCOMPARE(seen[0].removed, 4);
    QCOMPARE(seen[0].inserted, 5);
    QCOMPARE(seen[0].firstLine, 0);
    QCOMPARE(seen[0].linesAdded, 1);
    const auto revision = buf.Revision();
    buf.Undo();
    QCOMPARE(seen.back().linesAdded, -1);
    QVERIFY(buf.Revision() > revision);
    buf.Unsubscribe(id);
    buf.Insert(0, u"z");
    QCOMPARE(seen.size(), std::size_t(2));
}

void TestTextBuffer::adoptTakesAnotherBuffersText() {
    TextBuffer doc;
    doc.Insert(0, u"old text");
    TextBuffer loaded;
    loaded.Clear();
    const std::vector<LineEnd> ends{LineEnd::Cr};
    loaded.Append(u"new\ntext", ends);
    loaded.SetDefaultLineEnd(LineEnd::Cr);
    loaded.FinishLoad();
    std::vector<TextChange> seen;
    doc.Subscribe([&](const TextChange& c) { seen.push_back(c); });
    doc.Adopt(loaded);
    QCOMPARE(doc.Text(), u"new\ntext"_qs);
    QCOMPARE(doc.LineEndOf(0), LineEnd::Cr);
    QCOMPARE(doc.DefaultLineEnd(), LineEnd::Cr);
    QVERIFY(!doc.Modified());
    QVERIFY(!doc.CanUndo());
    QVERIFY(doc.CheckInvariants());
    QCOMPARE(loaded.Length(), 0);
    QVERIFY(loaded.CheckInvariants());
    QCOMPARE(seen.size(), std::size_t(1));
    QVERIFY(seen[0].reset);
}

// Every line end turned into one kind is one step: undone, each line has its own end back; lines
// in chunks far apart count as much as neighbours.
void TestTextBuffer::lineEndsTurnedAllAtOnce() {
    TextBuffer buf;
    buf.Clear();
    std::vector<LineEnd> start;
    QString text;
    for (int i = 0; i < 20000; ++i) {
        text += u"line "_qs + QString::number(i) + u'\n';
        start.push_back(LineEnd(i % 4));
    }
    buf.Append(text, start);
    buf.SetDefaultLineEnd(LineEnd::Lf);
    buf.FinishLoad();
    const auto ends = [&] {
        std::vector<LineEnd> got;
        buf.ForEachSegment(0, buf.Length(), [&](QStringView, std::span<const LineEnd> e) {
            got.insert(got.end(), e.begin(), e.end());
        });
        return got;
    };
    int notices = 0;
    buf.Subscribe([&](const TextChange&) { ++notices; });
    QCOMPARE(buf.SetLineEnds(LineEnd::Cr), qsizetype(15000));
    QCOMPARE(notices, 1);
    QCOMPARE(ends(), std::vector<LineEnd>(start.size(), LineEnd::Cr));
    QCOMPARE(buf.Text(), text);
    QCOMPARE(buf.DefaultLineEnd(), LineEnd::Cr);
    QVERIFY(buf.Modified());
    QVERIFY(buf.CheckInvariants());
    // A new line at the end takes the new end.
    buf.Insert(buf.Length(), u"x\n");
    QCOMPARE(buf.LineEndOf(buf.LineCount() - 2), LineEnd::Cr);
    buf.Undo();
    buf.Undo();
    QCOMPARE(ends(), start);
    QCOMPARE(buf.Text(), text);
    QVERIFY(!buf.Modified());
    buf.Redo();
    QCOMPARE(ends(), std::vector<LineEnd>(start.size(), LineEnd::Cr));
    // Already so: nothing to do, no step.
    QCOMPARE(buf.SetLineEnds(LineEnd::Cr), qsizetype(0));
    buf.Undo();
    QCOMPARE(ends(), start);
}

QTEST_GUILESS_MAIN(TestTextBuffer)
#include "tst_textbuffer.moc"
