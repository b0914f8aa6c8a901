#pragma once
// The encoding chooser: a small borderless black window in the themed style, opened from the
// format read-out of the top bar. It keeps apart the two things users mean by "encoding":
// reading the file's bytes again in another encoding (重新打开为), and keeping the text while
// writing it in another one from the next save on (转换为); and it turns every line end into
// CR LF, LF or CR (换行符). It only says what the user chose; the main window does it.

#include "Controls.h"
#include "FormatNames.h"
#include "Forms.h"
#include "ListBox.h"
#include "VelaComponents.h"

#include <optional>

struct EncodingRequest {
    enum class Action { Reopen, Convert, LineEnds } action = Action::Convert;
    TextFileFormat format; // Reopen, Convert: the encoding (and mark) chosen
    LineEnd lineEnd = LineEnd::CrLf;
};

class TEncodingForm : public TForm {
public:
    // canReopen: the document has a file to read again.
    TEncodingForm(const TextFileFormat& current, bool canReopen);
    ~TEncodingForm() override;

    TListBox List{this};
    TVelaButton ReopenButton{this};
    TVelaButton ConvertButton{this};
    TVelaButton BomButton{this};
    TVelaButton CrLfButton{this};
    TVelaButton LfButton{this};
    TVelaButton CrButton{this};
    TVelaButton CancelButton{this};
    TVelaJoiner Joiner1{this};
    TVelaRect LeftBar{this};
    TVelaJoiner Joiner2{this};
    TVelaRect TopBar{this};
    TVelaRect BottomBar{this};
    TLabel Title{this};
    TLabel Current{this};
    TLabel ReopenNote{this};
    TLabel ConvertNote{this};
    TLabel LineEndLabel{this};

    // What the user chose; nothing when the window was cancelled.
    const std::optional<EncodingRequest>& Request() const { return m_request; }

private:
    const EncodingChoice* Picked() const;
    void PickedChanged();
    void SetBom(bool on);
    void Choose(EncodingRequest request);

    TextFileFormat m_current;
    bool m_bom = false;
    std::optional<EncodingRequest> m_request;
};

// Shows the chooser modally; what the user chose, if anything.
std::optional<EncodingRequest> ChooseEncoding(const TextFileFormat& current, bool canReopen);
