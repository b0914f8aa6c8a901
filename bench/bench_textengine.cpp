// The text engine on its own, without a window: loading, saving, find next (plain and with the
// panel's options), counting, replace all and its undo on large generated files, each case in a
// child process of its own so that its peak memory is its own. The machine's sed (sed -E for
// patterns), grep and cat run on the same files in the same run, as the yardstick.
//
//   build/bin/bench_textengine [folder]      (default: a temporary folder, removed afterwards)

#include "BenchMemory.h"
#include "Matcher.h"
#include "SearchReplace.h"
#include "TextBuffer.h"
#include "TextFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Times each case in a forked child and the command-line tools as spawned processes, then prints
// all of it as one table. main generates the input files and describes a case as a set-up and a
// list of steps. InChild runs these in the child, which sends one line of text per step through a
// pipe, and the parent turns the lines back into figures. Whatever a step changes, such as the
// buffer or a result, exists in that child only, so a note must read it there and later steps
// build on earlier ones. Rows are collected as the cases run and printed at the end.
extern char** environ;

using namespace Qt::StringLiterals;

namespace {

using bench::ResetPeak;
using bench::StatusKb;

// --- Measuring ---------------------------------------------------------------------------------

double Now() {
    // A steady clock does not jump when the system time is set; only the difference between two
    // readings means anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A negative number means "not measured" and is printed as a dash, so a child that dies leaves
// dashes and not zeros.
struct Figure {
    double seconds = -1;
    double peakMb = -1; // resident memory the step added at its peak
    QString note;
};

// What a case measures, given what its set-up prepared: the set-up runs first, untimed.
struct Step {
    const char* name;
    std::function<void()> measured;
    // May be left empty. It is called after the time and the peak have been read, so building the
    // text costs the step nothing.
    std::function<QString()> note;
};

// Runs setUp and then each step in a child process, so that peaks never mix; one figure a step.
std::vector<Figure> InChild(const std::function<void()>& setUp, const std::vector<Step>& steps) {
    int fds[2];
    // The result has one entry per step even on failure, because the callers index it by the
    // step's position without checking its size.
    if (::pipe(fds) != 0)
        return std::vector<Figure>(steps.size());
    // Pending output goes out before the fork, so the child does not start with its own copy of
    // it.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // An empty std::function throws when it is called, and the load cases pass no set-up.
        if (setUp)
            setUp();
        QByteArray report;
        // The steps share this one child and run in order: "undo" finds the buffer just as
        // "replace" left it.
        for (const Step& step : steps) {
            ResetPeak();
            // Read after the set-up and the earlier steps, so the memory they still hold, such as
            // a loaded file, is subtracted from this step's peak.
            const long before = StatusKb("VmRSS");
            const double start = Now();
            step.measured();
            const double seconds = Now() - start;
            const long peak = StatusKb("VmHWM");
            const QString note = step.note ? step.note() : QString();
            // One line per step: seconds, MB (kB / 1024), then the note, which may contain spaces
            // but no line break, as in "0.25 12.0 5 replaced".
            report += QByteArray::number(seconds, 'g', 9) + ' ' +
                      QByteArray::number(double(peak - before) / 1024.0, 'f', 1) + ' ' +
                      note.toUtf8() + '\n';
        }
        // Sent in one go after the last step, so the pipe cannot disturb a timing; a child that
        // dies earlier reports none of its steps. The child then leaves with _exit: returning
        // would run the rest of main a second time, with a second owner of the temporary folder.
        [[maybe_unused]] const ssize_t n = ::write(fds[1], report.constData(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray report;
    char chunk[4096];
    // The loop ends when the last write end of the pipe is closed, which is why the parent closes
    // its own first. Reading comes before waitpid, since a child blocked on a full pipe would
    // never exit.
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;)
        report.append(chunk, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);

    std::vector<Figure> figures(steps.size());
    const QList<QByteArray> lines = report.split('\n');
    // The text ends in a line break, so split gives an empty last piece; an empty report gives
    // just that piece. Both bounds are needed, and a piece with fewer than two fields leaves its
    // figure at -1.
    for (std::size_t i = 0; i < steps.size() && qsizetype(i) < lines.size(); ++i) {
        const QList<QByteArray> parts = lines[qsizetype(i)].split(' ');
        if (parts.size() < 2)
            continue;
        figures[i].seconds = parts[0].toDouble();
        figures[i].peakMb = parts[1].toDouble();
        // The note is cut out by length and not taken from the parts, because it may hold spaces
        // itself. In "0.25 12.0 5 replaced" the fields take 4 + 4 characters and the two
        // separators 2, so the note starts at 10.
        figures[i].note =
            QString::fromUtf8(lines[qsizetype(i)].mid(parts[0].size() + parts[1].size() + 2));
    }
    return figures;
}

// Wall time of a command with its output sent to a file; -1 when it could not run.
double TimeCommand(const std::vector<QByteArray>& args, const QByteArray& output) {
    // The pointers borrow the bytes of `args`, which outlives the call. The cast is there for the
    // signature of posix_spawnp, which takes char* and wants a null pointer at the end.
    std::vector<char*> argv;
    for (const QByteArray& arg : args)
        argv.push_back(const_cast<char*>(arg.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is the command's standard output. The file is truncated each time, so one
    // scratch file serves all the commands.
    posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The clock starts before the spawn, so process start and the writing of the output count in
    // the command's time.
    const double start = Now();
    pid_t pid = 0;
    // The program is looked up in PATH. The error comes back as the return value, not in errno.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A non-zero exit counts as not measured too, for example a grep that finds nothing or a sed
    // that rejects the script.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Now() - start : -1;
}

// --- Files -------------------------------------------------------------------------------------

// Writes lines of prose until the file holds about `bytes`, with `word` put in every `every`
// bytes (never when every is 0) and `last` at the very end; lines end in CR LF unless oneLine.
void MakeFile(const QString& path, qint64 bytes, bool oneLine, const char* word = nullptr,
              qint64 every = 0, const char* last = nullptr) {
    // The cases depend on this list. "the" also sits inside "together", so counting whole words
    // gives fewer hits than counting plain text; "1999" is what the digit pattern finds; and no
    // word contains "alpha" or the needle. The accented and Chinese words make bytes and
    // characters differ.
    static const char* const words[] = {
        "the",   "editor", "keeps",  "one",   "document", "open",   "and",      "saves",
        "it",    "as",     "plain",  "text",  "with",     "lines",  "ended",    "by",
        "while", "a",      "window", "shows", "its",      "name",   "numbers",  "1999",
        "文本",  "文件",   "café",   "naïve", "über",     "résumé", "together", "apart"};
    // The fixed seed gives the same sequence in each run, so runs with the same standard library
    // work on the same files.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(0, int(std::size(words)) - 1);
    std::uniform_int_distribution<int> width(50, 70);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block;
    qint64 written = 0;
    // Counts in bytes from the start of the file. A null `word` switches the insertion off.
    qint64 nextWord = every;
    while (written + block.size() < bytes) {
        // The line length is in UTF-8 bytes. The last word may carry a line past its target, since
        // words are not cut.
        const int target = width(rng);
        const qsizetype lineStart = block.size();
        while (block.size() - lineStart < target) {
            if (block.size() > lineStart)
                block += ' ';
            if (word && written + block.size() >= nextWord) {
                block += word;
                // Steps from the planned position and not from the actual one, so delays do not
                // add up: with 152, a word placed at 155 still leaves the next one due at 304.
                nextWord += every;
            } else {
                block += words[pick(rng)];
            }
        }
        block += oneLine ? " " : "\r\n";
        // Written out in pieces of about 1 MB to keep memory small. `written` plus the size of the
        // block stays the position in the file, which both the loop and the word spacing rely on.
        if (block.size() > (1 << 20)) {
            file.write(block);
            written += block.size();
            block.clear();
        }
    }
    if (last)
        block += last;
    // Writes the remainder, with `last` after the final line end, so the needle forms a last line
    // without a line end.
    file.write(block);
}

// --- The table ---------------------------------------------------------------------------------

struct Row {
    QString what;
    Figure ours;
    // Rows are filled by position, in the order sed, cat, grep, while the table shows grep before
    // cat. A row with grep but no cat therefore passes -1 in between.
    double sed = -1;
    double cat = -1;
    double grep = -1;
};

void Print(const std::vector<Row>& rows) {
    std::printf("\n%-44s %9s %9s %9s %9s %9s %8s  %s\n", "case", "ours s", "peak+ MB", "sed s",
                "grep s", "cat s", "ours/sed", "note");
    for (const Row& row : rows) {
        auto seconds = [](double s) {
            return s < 0 ? QByteArray("-") : QByteArray::number(s, 'f', 3);
        };
        // A ratio needs both times, and a sed time above zero to divide by. 0.5 s against 0.25 s
        // gives 2.00: ours took twice as long.
        const QByteArray ratio = row.sed > 0 && row.ours.seconds >= 0
                                     ? QByteArray::number(row.ours.seconds / row.sed, 'f', 2)
                                     : QByteArray("-");
        // The byte arrays made in the arguments live until printf returns, so their constData
        // pointers are valid for the whole call.
        std::printf("%-44s %9s %9s %9s %9s %9s %8s  %s\n", qPrintable(row.what),
                    seconds(row.ours.seconds).constData(),
                    row.ours.peakMb < 0 ? "-"
                                        : QByteArray::number(row.ours.peakMb, 'f', 0).constData(),
                    seconds(row.sed).constData(), seconds(row.grep).constData(),
                    seconds(row.cat).constData(), ratio.constData(), qPrintable(row.ours.note));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Filled only when no folder is given. Its destructor removes the folder when main returns, so
    // it has to live as long as main does.
    std::optional<QTemporaryDir> temporary;
    QString folder;
    if (argc > 1) {
        folder = QString::fromLocal8Bit(argv[1]);
        QDir().mkpath(folder);
    } else {
        temporary.emplace();
        folder = temporary->path();
    }
    auto in = [&](const char* name) { return QDir(folder).filePath(QString::fromLatin1(name)); };
    const QString lines90 = in("lines-90mb.txt");
    const QString line10 = in("one-line-10mb.txt");
    const QString alpha10 = in("alpha-10mb.txt");
    const QString needle100 = in("needle-at-end-100mb.txt");
    const QByteArray scratch = QFile::encodeName(in("scratch.out"));

    std::printf("Generating files in %s ...\n", qPrintable(folder));
    std::fflush(stdout);
    MakeFile(lines90, 90 << 20, false);
    MakeFile(line10, 10 << 20, true);
    // About 10 MB / 69 000 occurrences = one "alpha" every 152 bytes.
    MakeFile(alpha10, 10 << 20, false, "alpha", 152);
    MakeFile(needle100, 100 << 20, false, nullptr, 0, "UniqueNeedle");

    auto sed = [&](const QString& path, const char* script) {
        return TimeCommand({"sed", "-e", script, QFile::encodeName(path)}, scratch);
    };
    auto sedE = [&](const QString& path, const char* script) {
        return TimeCommand({"sed", "-E", "-e", script, QFile::encodeName(path)}, scratch);
    };
    auto grep = [&](const QString& path, std::vector<QByteArray> options) {
        // `options` is taken by value because the program name is put in front and the file
        // behind.
        options.insert(options.begin(), "grep");
        options.push_back(QFile::encodeName(path));
        return TimeCommand(options, scratch);
    };
    auto cat = [&](const QString& path) {
        return TimeCommand({"cat", QFile::encodeName(path)}, scratch);
    };
    // Also the yardstick for load and save: in a file without "alpha" sed still reads and writes
    // every line.
    const char* const replaceScript = "s/alpha/omegas/g";

    std::vector<Row> rows;
    TextBuffer buffer; // lives in the children only: the parent never fills it
    auto load = [&](const QString& path) {
        // The path is captured by value because the step outlives this call; the buffer is
        // captured by reference, so the set-up and the steps of a child work on the same one.
        return Step{"load", [&buffer, path] { LoadTextFile(path, buffer); },
                    [&buffer] {
                        return QStringLiteral("%1 lines, %2 units")
                            .arg(buffer.LineCount())
                            .arg(buffer.Length());
                    }};
    };

    // Loading: the whole file decoded into the buffer.
    for (const auto& [name, path] : {std::pair{"load 90 MB, ~60-byte lines", lines90},
                                     std::pair{"load 10 MB, one line", line10},
                                     std::pair{"load 10 MB, 69k \"alpha\"", alpha10}}) {
        const Figure f = InChild({}, {load(path)})[0];
        rows.push_back({name, f, sed(path, replaceScript), cat(path)});
    }

    // Saving and find next over 100 MB, loaded first (untimed).
    {
        // Filled by the set-up inside the child, where the save step uses it; the parent's copy
        // keeps its initial value.
        TextFileFormat format;
        const QString copy = in("saved-100mb.txt");
        const std::vector<Figure> f =
            InChild([&] { format = LoadTextFile(needle100, buffer); },
                    {{"save", [&] { SaveTextFile(copy, buffer, format); }, {}},
                     {"find",
                      [&] {
                          // The needle has 12 characters and ends the file, so the only right
                          // answer is Length() - 12. The lower-case search text must find
                          // "UniqueNeedle". A wrong position is reported on stderr, but the time
                          // still goes into the table.
                          const qsizetype at = buffer.Find(u"uniqueneedle", 0, buffer.Length());
                          if (at != buffer.Length() - 12)
                              std::fprintf(stderr, "find next: found at %lld\n", qlonglong(at));
                      },
                      {}}});
        rows.push_back({"save 100 MB", f[0], sed(needle100, replaceScript), cat(needle100)});
        rows.push_back({"find next over 100 MB, only one at the end", f[1],
                        sed(needle100, "/UniqueNeedle/q"), cat(needle100),
                        grep(needle100, {"-m1", "-i", "-F", "uniqueneedle"})});
        // The child wrote this copy; removing it is left to the parent, once the commands have
        // run.
        QFile::remove(copy);
    }

    // The panel's options over the same 100 MB: find next as the panel runs it, and the count,
    // to its cap as the panel shows it and to the very end.
    {
        qsizetype counted = 0;
        const auto find = [&](const char* name, QString needle, search::Options options) {
            return Step{name,
                        [&buffer, needle, options] {
                            // The matcher is built inside the measured part, so preparing a
                            // pattern counts in its time.
                            const search::Matcher m(needle, options);
                            const search::Match hit = m.Next(buffer, 0);
                            if (hit.pos != buffer.Length() - 12)
                                std::fprintf(stderr, "%s: found at %lld\n", qPrintable(needle),
                                             qlonglong(hit.pos));
                        },
                        {}};
        };
        const auto count = [&](const char* name, QString needle, search::Options options,
                               qsizetype cap) {
            return Step{name,
                        [&buffer, &counted, needle, options, cap] {
                            search::Counter counter(search::Matcher(needle, options), cap);
                            // Step works through the text in pieces and returns true when the
                            // count is finished, hence the empty body.
                            while (!counter.Step(buffer, 1000)) {
                            }
                            // Shared by all the counting steps: each note reads it right after its
                            // own step, before the next one overwrites it.
                            counted = counter.Count();
                        },
                        [&counted] { return QStringLiteral("%1 counted").arg(counted); }};
        };
        // The largest value the type holds, so the cap cannot end the count early.
        const qsizetype all = std::numeric_limits<qsizetype>::max();
        // Eight steps over a single load; f[0] to f[7] below follow this order. The three flags of
        // the options are match case, whole word and pattern.
        const std::vector<Figure> f = InChild(
            [&] { LoadTextFile(needle100, buffer); },
            {find("plain", u"uniqueneedle"_s, {}),
             find("case", u"UniqueNeedle"_s, {true, false, false}),
             find("word", u"uniqueneedle"_s, {false, true, false}),
             find("pattern", u"Unique\\w+"_s, {false, false, true}),
             count("cap", u"the"_s, {}, search::Counter::DefaultCap),
             count("all", u"the"_s, {}, all), count("words", u"the"_s, {false, true, false}, all),
             count("pattern", u"\\bthe\\b"_s, {false, false, true}, all)});
        // Timed once and shared by three rows. The match is on the last line, so sed passes
        // through the whole file before it quits.
        const double sedFind = sed(needle100, "/UniqueNeedle/q");
        rows.push_back({"find next 100 MB, options, plain", f[0], sedFind, -1,
                        grep(needle100, {"-m1", "-i", "-F", "uniqueneedle"})});
        rows.push_back(
            {"  match case", f[1], sedFind, -1, grep(needle100, {"-m1", "-F", "UniqueNeedle"})});
        rows.push_back({"  whole word", f[2], sedFind, -1,
                        grep(needle100, {"-m1", "-i", "-w", "-F", "uniqueneedle"})});
        rows.push_back({"  pattern Unique\\w+", f[3], sedE(needle100, "/Unique\\w+/q"), -1,
                        grep(needle100, {"-m1", "-E", "Unique\\w+"})});
        // grep has no cap here: its figure is for the whole file in both rows that use it.
        const double grepCount = grep(needle100, {"-o", "-i", "-F", "the"});
        rows.push_back({"count \"the\" in 100 MB, to 100000", f[4], -1, -1, grepCount});
        rows.push_back({"  to the end", f[5], -1, -1, grepCount});
        rows.push_back({"  whole words, to the end", f[6], -1, -1,
                        grep(needle100, {"-o", "-i", "-w", "-F", "the"})});
        rows.push_back({"  pattern \\bthe\\b, to the end", f[7], -1, -1,
                        grep(needle100, {"-o", "-i", "-E", "\\bthe\\b"})});
    }

    // Replace all in the 10 MB file, and its undo.
    for (const auto& [replacement, label] :
         {std::pair{u"omegas", "longer"}, std::pair{u"omega", "equal"},
          std::pair{u"omg", "shorter"}}) {
        search::BufferReplaceResult result;
        // Kept in a variable because the sed call below takes a bare pointer into it.
        const QByteArray script = "s/alpha/" + QString::fromUtf16(replacement).toLatin1() + "/g";
        // Undo runs in the same child right after the replacement. What the buffer keeps for the
        // undo is already in memory by then, so it counts in the peak of "replace" and not in that
        // of "undo".
        const std::vector<Figure> f =
            InChild([&] { LoadTextFile(alpha10, buffer); },
                    {{"replace",
                      [&, replacement] {
                          result = search::ReplaceAll(buffer, search::Matcher(u"alpha", {}),
                                                      replacement, 0, buffer.Length());
                      },
                      [&] { return QStringLiteral("%1 replaced").arg(result.count); }},
                     {"undo", [&] { buffer.Undo(); }, {}}});
        const double sedTime = sed(alpha10, script.constData());
        rows.push_back({QStringLiteral("replace all alpha -> %1 (%2)")
                            .arg(QString::fromUtf16(replacement), QString::fromLatin1(label)),
                        f[0], sedTime, cat(alpha10)});
        // sed has no undo, so the ratio sets the undo against sed's replacement.
        rows.push_back({QStringLiteral("  its undo"), f[1], sedTime, -1});
    }

    // Replace all with a pattern in the 10 MB file: a pattern led by letters, and one led by a
    // class, with groups in the replacement.
    for (const auto& [pattern, replacement, script] :
         {std::tuple{u"(al)pha"_s, u"\\1PHA"_s, "s/(al)pha/\\1PHA/g"},
          std::tuple{u"\\b([0-9]+)\\b"_s, u"<\\1>"_s, "s/\\b([0-9]+)\\b/<\\1>/g"}}) {
        search::BufferReplaceResult result;
        // The first pattern turns "alpha" into "alPHA", the second "1999" into "<1999>".
        const std::vector<Figure> f =
            InChild([&] { LoadTextFile(alpha10, buffer); },
                    {{"replace",
                      [&, pattern, replacement] {
                          result = search::ReplaceAll(
                              buffer, search::Matcher(pattern, {false, false, true}), replacement,
                              0, buffer.Length());
                      },
                      [&] { return QStringLiteral("%1 replaced").arg(result.count); }}});
        rows.push_back({QStringLiteral("replace all, pattern %1").arg(pattern), f[0],
                        sedE(alpha10, script), cat(alpha10)});
    }

    // Only the scratch output is removed here; in a folder named on the command line the generated
    // files, about 210 MB, stay.
    QFile::remove(QFile::decodeName(scratch));
    Print(rows);
    std::printf("\npeak+ MB: resident memory the step added at its peak (VmHWM after, VmRSS "
                "before, in a child process of its own). sed runs \"%s\" (find next: "
                "\"/UniqueNeedle/q\"; patterns: sed -E with the same pattern); grep finds the "
                "first line (-m1) or writes every occurrence (-o) for a count; cat copies the "
                "file; all write to a file.\n",
                replaceScript);
    return 0;
}
