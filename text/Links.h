#pragma once
// Links in plain text: web addresses and the other forms people write and expect to click
// (http://, https://, ftp://, file:, mailto:, and addresses that begin with "www."). Window-free,
// so any view can underline what it finds and report clicks on it.
//
// The cost is linear in the text given and nothing else, so a view asks only about what it shows.
// A link never contains white space or a line break, and only ASCII characters: a link found in a
// range is a link of the whole text exactly when the range begins and ends at white space, a line
// break or an end of the text. A view that shows part of a long line extends its range outward to
// the nearest white space (or takes whole lines) and keeps the spans that touch what it shows.

#include <QStringView>

#include <vector>

struct LinkSpan {
    qsizetype Start = 0; // offset into the text given
    qsizetype Length = 0;
    friend bool operator==(const LinkSpan&, const LinkSpan&) = default;
};

// The links of `text`, in order, not overlapping. The scheme and "www." are recognised in any
// case. A link stops before white space, a non-ASCII character (so Chinese text right around an
// address stays out of it), and < > " characters. Punctuation that ends a sentence (. , ; : ! ? ')
// is left out at its end, and so is a closing bracket without its opening one inside the link:
// "(see http://a.example/x)" gives http://a.example/x, while http://a.example/f_(b) keeps its ")".
std::vector<LinkSpan> FindLinks(QStringView text);
