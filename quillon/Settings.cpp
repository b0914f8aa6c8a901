#include "Settings.h"

#include "Exception.h"
#include "Registry.h"
#include "VelaComponents.h"

#include <QtEndian>

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

namespace {

constexpr bool DefaultWrapText = false;
constexpr bool DefaultSoundsOn = true;
constexpr const char* DefaultEditorFont = "Courier New";
constexpr int32_t DefaultEditorFontSize = 10;
constexpr uint8_t DefaultEditorFontStyle = 0;
constexpr TColor DefaultInterfaceColor1 = 0x00FF0000;
constexpr TColor DefaultInterfaceColor2 = 0x00FF8000;
constexpr TColor DefaultButtonNormalColor = 0x00FF0000;
constexpr TColor DefaultButtonHighlightColor = 0x00FF8000;
constexpr TColor DefaultButtonTextColor = 0x00FFFFFF;

// Bold, italic, underline, strike-out; other bits of a hand-edited byte are dropped.
constexpr uint8_t FontStyleMask = 0x0F;

// A hand-edited size is brought to what a font can be drawn at.
constexpr int32_t MinEditorFontSize = 1;
constexpr int32_t MaxEditorFontSize = 1000;

} // namespace

// Given their defaults at process start by ResetSettingsToDefaults, below.
bool WrapText;
bool SoundsOn;
QString EditorFont;
int32_t EditorFontSize;
uint8_t EditorFontStyle;
TColor InterfaceColor1;
TColor InterfaceColor2;
TColor ButtonNormalColor;
TColor ButtonHighlightColor;
TColor ButtonTextColor;
bool FindMatchCase;
bool FindWholeWord;
bool FindPattern;

namespace {

// The search panel's options and their values; a missing value leaves the option off.
const std::pair<bool*, const char*> FindOptions[] = {{&FindMatchCase, "FindMatchCase"},
                                                     {&FindWholeWord, "FindWholeWord"},
                                                     {&FindPattern, "FindPattern"}};

// "Colors" holds the five theme colours in this order, 4 bytes each, little-endian.
TColor* const ThemeColors[] = {&InterfaceColor1, &InterfaceColor2, &ButtonNormalColor,
                               &ButtonHighlightColor, &ButtonTextColor};
constexpr int ColorSize = 4;
constexpr int ColorsSize = ColorSize * static_cast<int>(std::size(ThemeColors));

} // namespace

void ResetSettingsToDefaults() {
    WrapText = DefaultWrapText;
    SoundsOn = DefaultSoundsOn;
    EditorFont = QString::fromLatin1(DefaultEditorFont);
    EditorFontSize = DefaultEditorFontSize;
    EditorFontStyle = DefaultEditorFontStyle;
    InterfaceColor1 = DefaultInterfaceColor1;
    InterfaceColor2 = DefaultInterfaceColor2;
    ButtonNormalColor = DefaultButtonNormalColor;
    ButtonHighlightColor = DefaultButtonHighlightColor;
    ButtonTextColor = DefaultButtonTextColor;
    FindMatchCase = FindWholeWord = FindPattern = false;
}

namespace {

// After the variables above, so they are set before anything of this program runs.
[[maybe_unused]] const bool DefaultsSet = (ResetSettingsToDefaults(), true);

} // namespace

QString SettingsFilePath() {
    return TRegistry::UserConfigDir() + QStringLiteral("/quillon/registry.reg");
}

void LoadSettings() {
    TRegistry reg(SettingsFilePath());
    reg.SetRootKey(HKEY_CURRENT_USER);
    // One read of the file for all the values.
    reg.BeginUpdate();
    if (!reg.KeyExists(QString::fromLatin1(SettingsKey))) {
        EditorFont = QString::fromLatin1(DefaultEditorFont);
        reg.EndUpdate(); // says what of the file could not be read
        return;
    }
    reg.OpenKey(QString::fromLatin1(SettingsKey), false);
    // A value that cannot be read keeps its default and the first such failure is reported, but
    // every other value is still read: the close writes them all back.
    std::exception_ptr firstError;
    auto read = [&](auto&& action) {
        try {
            action();
        } catch (const ERegistryException&) {
            if (!firstError)
                firstError = std::current_exception();
        }
    };
    read([&] { WrapText = reg.ReadBool(QStringLiteral("WrapText")); });
    read([&] { SoundsOn = reg.ReadBool(QStringLiteral("VelaSounds")); });
    read([&] { EditorFont = reg.ReadString(QStringLiteral("EditorFont")); });
    if (reg.ValueExists(QStringLiteral("EditorFontSize"))) {
        read([&] {
            EditorFontSize = std::clamp(reg.ReadInteger(QStringLiteral("EditorFontSize")),
                                        MinEditorFontSize, MaxEditorFontSize);
        });
        if (reg.ValueExists(QStringLiteral("EditorFontStyle")))
            read([&] {
                uint8_t style = EditorFontStyle;
                reg.ReadBinaryData(QStringLiteral("EditorFontStyle"), &style, sizeof style);
                EditorFontStyle = style & FontStyleMask;
            });
    } else {
        // A style without its size is not trusted.
        EditorFontSize = DefaultEditorFontSize;
        EditorFontStyle = DefaultEditorFontStyle;
    }
    if (EditorFont.isEmpty())
        EditorFont = QString::fromLatin1(DefaultEditorFont);
    if (reg.ValueExists(QStringLiteral("Colors")))
        read([&] {
            uchar bytes[ColorsSize];
            const int size = reg.ReadBinaryData(QStringLiteral("Colors"), bytes, ColorsSize);
            // A short value sets only the colours it holds whole.
            for (int i = 0; (i + 1) * ColorSize <= size; ++i)
                *ThemeColors[i] = qFromLittleEndian<TColor>(bytes + i * ColorSize);
        });
    for (const auto& [option, name] : FindOptions)
        if (reg.ValueExists(QString::fromLatin1(name)))
            read([&, option = option, name = name] {
                *option = reg.ReadBool(QString::fromLatin1(name));
            });
    reg.CloseKey();
    reg.EndUpdate(); // nothing changed: writes nothing
    if (firstError)
        std::rethrow_exception(firstError);
}

void SaveSettings() {
    TRegistry reg(SettingsFilePath());
    reg.SetRootKey(HKEY_CURRENT_USER);
    // One read and one write of the file, with no other writer in between; a failed write is
    // reported as the first value's.
    reg.BeginUpdate();
    reg.OpenKey(QString::fromLatin1(SettingsKey), true);
    reg.WriteBool(QStringLiteral("WrapText"), WrapText);
    reg.WriteBool(QStringLiteral("VelaSounds"), SoundsOn);
    reg.WriteString(QStringLiteral("EditorFont"), EditorFont);
    reg.WriteInteger(QStringLiteral("EditorFontSize"), EditorFontSize);
    reg.WriteBinaryData(QStringLiteral("EditorFontStyle"), &EditorFontStyle,
                        sizeof EditorFontStyle);
    uchar bytes[ColorsSize];
    for (int i = 0; i < static_cast<int>(std::size(ThemeColors)); ++i)
        qToLittleEndian<TColor>(*ThemeColors[i], bytes + i * ColorSize);
    reg.WriteBinaryData(QStringLiteral("Colors"), bytes, ColorsSize);
    for (const auto& [option, name] : FindOptions)
        reg.WriteBool(QString::fromLatin1(name), *option);
    reg.CloseKey();
    reg.EndUpdate();
}

void ApplyButtonTheme(TVelaButton& button) {
    button.SetNColor(ButtonNormalColor);
    button.SetHColor(ButtonHighlightColor);
    TFont f = button.Font();
    f.Color = ButtonTextColor;
    button.SetFont(f);
}
