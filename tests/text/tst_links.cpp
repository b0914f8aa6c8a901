// Link detection: a table of texts with the links a reader would click, and the rule that lets a
// view look at whole lines only.

#include "Links.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Cuts each span out of the text, so a wrong start or length shows up as a wrong string in the
// comparison.
QStringList LinkTexts(const QString& text) {
    QStringList out;
    for (const LinkSpan& s : FindLinks(text))
        out << text.mid(s.Start, s.Length);
    return out;
}

} // namespace

// Checks FindLinks in two ways: fixed texts with the links expected in them, and random texts
// where searching line by line must agree with searching the whole.
class LinksTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a text and its links in the order they stand; an empty list means that
    // nothing in the text may be taken for a link.
    void findsLinks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        auto row = [](const char* name, const char16_t* text, QStringList links) {
            QTest::addRow("%s", name) << QString::fromUtf16(text) << links;
        };
        row("in a sentence", u"see http://a.example/x now", {"http://a.example/x"});
        row("alone", u"https://a.example", {"https://a.example"});
        row("at a line end", u"go to https://a.example/p\nnext line", {"https://a.example/p"});
        row("before CR LF", u"x http://a.example\r\ny", {"http://a.example"});
        row("before a tab", u"www.a.example\tnext", {"www.a.example"});
        row("in round brackets", u"(see http://a.example/x)", {"http://a.example/x"});
        // The closing bracket belongs to the link because its partner is inside it; in the row
        // before, the bracket was opened ahead of the link and stays out.
        row("balanced brackets kept", u"http://a.example/f_(b) and", {"http://a.example/f_(b)"});
        row("in square brackets", u"[www.a.example]", {"www.a.example"});
        row("in angle brackets", u"<http://a.example/>", {"http://a.example/"});
        row("in double quotes", u"\"http://a.example\"", {"http://a.example"});
        row("in single quotes", u"'http://a.example'", {"http://a.example"});
        row("full stop after", u"Visit www.a.example.", {"www.a.example"});
        row("comma after a query", u"http://a.example/?q=1, then", {"http://a.example/?q=1"});
        // The whole run of closing marks is left out, not just the last one.
        row("several marks after", u"http://a.example/x!?", {"http://a.example/x"});
        // The same kinds of mark stay when more of the address follows them.
        row("inner punctuation kept", u"http://a.example/a.b,c;d?x=1&y=2#f",
            {"http://a.example/a.b,c;d?x=1&y=2#f"});
        // The ideographic full stop ends the link without any space, and a Chinese character
        // straight before the prefix does not prevent it, unlike the Latin letter in "glued to a
        // word".
        row("Chinese around", u"访问http://a.example/x。谢谢", {"http://a.example/x"});
        row("Chinese comma after www", u"网址：www.a.example，欢迎", {"www.a.example"});
        row("ftp", u"ftp://files.a.example/pub/", {"ftp://files.a.example/pub/"});
        row("file", u"open file:///home/u/a.txt", {"file:///home/u/a.txt"});
        row("mailto", u"mailto:someone@a.example;", {"mailto:someone@a.example"});
        row("any case", u"HTTP://A.EXAMPLE WWW.B.EXAMPLE", {"HTTP://A.EXAMPLE", "WWW.B.EXAMPLE"});
        row("two in a row", u"http://a.example http://b.example",
            {"http://a.example", "http://b.example"});
        row("glued to a word", u"xhttp://a.example awww.a.example", {});
        row("inside an address", u"a.www.b.example me@www.b.example", {});
        row("prefix only", u"http:// www. mailto: http://...", {});
        row("no links", u"plain text, nothing here.", {});
    }
    void findsLinks() {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        QCOMPARE(LinkTexts(text), links);
    }

    // Whole lines give the same links as the whole text, at the same places: what lets a view
    // look only at the lines it shows.
    void wholeLinesAgreeWithTheWholeText() {
        const QStringList pieces = {"http://a.example/x",
                                    "(www.b.example)",
                                    "访问",
                                    "mailto:m@c",
                                    "word",
                                    ".",
                                    "x",
                                    "\u3002",
                                    "https://d.example/(y)",
                                    "ftp://e"};
        // The empty break glues pieces together, which makes prefixes in mid-word and links that
        // run into other text. Lines are split at '\n' only, so "\r\n" leaves a '\r' at the end of
        // its line.
        const QStringList breaks = {" ", "\n", "\r\n", "\t", ""};
        // A constant seed, so a failing round comes back on the next run.
        QRandomGenerator random(8);
        for (int round = 0; round < 200; ++round) {
            QString text;
            for (int i = 0; i < 30; ++i)
                text +=
                    pieces[random.bounded(pieces.size())] + breaks[random.bounded(breaks.size())];
            std::vector<LinkSpan> byLine;
            qsizetype start = 0;
            // With <=, a text that ends in a break still gets its last, empty line. For "ab\n" the
            // lines start at 0 and 3, and the next start, 4, ends the loop.
            while (start <= text.size()) {
                qsizetype end = text.indexOf(QLatin1Char('\n'), start);
                if (end < 0)
                    end = text.size();
                // Spans count from the start of the line searched and are moved back into the
                // whole text: a link at 4 in a line starting at 10 is recorded at 14.
                for (LinkSpan s : FindLinks(QStringView(text).mid(start, end - start)))
                    byLine.push_back({s.Start + start, s.Length});
                start = end + 1;
            }
            // Compares places and lengths, not just the link texts, so a span shifted by one fails
            // even among repeated pieces.
            QCOMPARE(byLine, FindLinks(text));
        }
    }
};

QUILLON_TEST_MAIN_CORE(LinksTest)
#include "tst_links.moc"
