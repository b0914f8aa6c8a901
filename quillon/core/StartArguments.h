#pragma once
// What the command line asks to open, and where:
//
//   quillon FILE              FILE, as the design has it
//   quillon +N FILE           FILE at line N
//   quillon FILE:N[:C]        FILE at line N (and column C), when no file is named FILE:N[:C]
//
// A name that is an existing file is always taken as it stands: "a:3" opens the file "a:3" where
// there is one. A line that is not a number is told on the terminal and the file opens all the
// same, at its top. Anything that names no file gives an untitled document without a word, as a
// first argument naming no file always has.

#include <QString>
#include <QStringList>

#include <functional>

struct StartRequest {
    QString file;      // empty: an untitled document
    qint64 line = 0;   // from 1; 0 when none was asked for
    qint64 column = 0; // from 1; 0 when none was asked for
    QString error;     // for the terminal, when a line was asked for and could not be read
};

// args: the program's arguments after its own name; isFile says whether a name is an existing
// file that can be opened (not a folder).
StartRequest ReadStartArguments(const QStringList& args,
                                const std::function<bool(const QString&)>& isFile);
