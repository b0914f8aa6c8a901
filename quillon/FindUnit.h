#pragma once
// What the search panel adds to the designed search, for the main window: the options as the
// settings keep them (match case, whole words, patterns), finding in either direction round the
// ends of the text, the count of occurrences ("3 / 57") counted a slice at a time while the
// window is idle, so typing never waits for it, the marks on the occurrences on screen while the
// panel is open, and the panel's line that tells all of this. A search that runs long does so
// under the progress bar with Cancel; a pattern that does not compile, or that runs away, is told
// on the panel's line and nothing is changed.
//
//   TFinder finder(area);
//   finder.SetSearchText(u"abc"_s);
//   finder.SetActive(true);               // counts and marks while the panel is open
//   finder.FindFromSelection(u"abc"_s, false);   // find previous, round the start

#include "Matcher.h"
#include "TextArea.h"
#include "Timer.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <optional>

class TFinder {
public:
    explicit TFinder(TTextArea& area);
    ~TFinder();
    TFinder(const TFinder&) = delete;
    TFinder& operator=(const TFinder&) = delete;

    // The options as the settings hold them now.
    static search::Options CurrentOptions();
    static search::Matcher MatcherFor(const QString& text) { return {text, CurrentOptions()}; }

    // What the panel looks for: a change counts and marks afresh. It stays for F3 when the
    // panel is closed.
    void SetSearchText(const QString& text);
    const QString& SearchText() const { return m_text; }
    // After an option was turned over.
    void OptionsChanged();
    // While the panel is open its occurrences are counted and those on screen marked.
    void SetActive(bool active);
    void SetMarkColor(TColor color);

    // False, with the reason on the panel's line, for a pattern that does not compile. An empty
    // search text passes: it is the designed "not found".
    bool Usable(const search::Matcher& matcher);
    // Runs a search or a replace all under the progress bar; a runaway pattern or a cancel is
    // told on the panel's line, and false returned.
    bool Guarded(const QString& caption, const std::function<void(const search::Progress&)>& run);

    enum class Outcome { Found, NotFound, Stopped };
    // Find next behind the selection (or the caret), or find previous before it, round the
    // ends of the text: what is found is selected, with a brief word on the panel's line when the
    // search went round. Stopped: the pattern does not compile, ran away or was cancelled.
    Outcome FindFromSelection(const QString& text, bool forward);

    // What replacing the selection puts in: with the pattern option the replacement's groups
    // are those of the selected occurrence (none when the selection is not one).
    QString ReplacementForSelection(const QString& searchText, const QString& replacement) const;

    // The panel's line: why the pattern does not compile, a brief word, or the count.
    QString Info() const;
    // A brief word in place of the count, for a few seconds.
    void Tell(const QString& message);
    // The line's text changed.
    std::function<void()> OnInfoChange;

private:
    void Restart();
    void Tick();
    void ShowInfo();
    std::vector<std::pair<qsizetype, qsizetype>> Marks(qsizetype from, qsizetype to) const;

    TTextArea& m_area;
    QString m_text;
    std::optional<search::Matcher> m_matcher;
    std::optional<search::Counter> m_counter;
    QString m_problem; // the count ran into a runaway pattern
    QString m_message;
    QElapsedTimer m_messageAge;
    QString m_shown;
    bool m_active = false;
    TColor m_markColor = 0x00703800;
    TTimer m_timer;
};
