#include "Settings.h"

#include "Registry.h"

#include <QtEndian>

#include <iterator>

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

} // namespace

bool WrapText = DefaultWrapText;
bool SoundsOn = DefaultSoundsOn;
QString EditorFont = QString::fromLatin1(DefaultEditorFont);
int32_t EditorFontSize = DefaultEditorFontSize;
uint8_t EditorFontStyle = DefaultEditorFontStyle;
TColor InterfaceColor1 = DefaultInterfaceColor1;
TColor InterfaceColor2 = DefaultInterfaceColor2;
TColor ButtonNormalColor = DefaultButtonNormalColor;
TColor ButtonHighlightColor = DefaultButtonHighlightColor;
TColor ButtonTextColor = DefaultButtonTextColor;

namespace {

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
}

void LoadSettings() {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.KeyExists(QString::fromLatin1(SettingsKey))) {
        EditorFont = QString::fromLatin1(DefaultEditorFont);
        return;
    }
    reg.OpenKey(QString::fromLatin1(SettingsKey), false);
    WrapText = reg.ReadBool(QStringLiteral("WrapText"));
    SoundsOn = reg.ReadBool(QStringLiteral("VelaSounds"));
    EditorFont = reg.ReadString(QStringLiteral("EditorFont"));
    if (reg.ValueExists(QStringLiteral("EditorFontSize"))) {
        EditorFontSize = reg.ReadInteger(QStringLiteral("EditorFontSize"));
        if (reg.ValueExists(QStringLiteral("EditorFontStyle"))) {
            uint8_t style = EditorFontStyle;
            reg.ReadBinaryData(QStringLiteral("EditorFontStyle"), &style, sizeof style);
            EditorFontStyle = style & FontStyleMask;
        }
    } else {
        // A style without its size is not trusted.
        EditorFontSize = DefaultEditorFontSize;
        EditorFontStyle = DefaultEditorFontStyle;
    }
    if (EditorFont.isEmpty())
        EditorFont = QString::fromLatin1(DefaultEditorFont);
    if (reg.ValueExists(QStringLiteral("Colors"))) {
        uchar bytes[ColorsSize];
        const int size = reg.ReadBinaryData(QStringLiteral("Colors"), bytes, ColorsSize);
        // A short value sets only the colours it holds whole.
        for (int i = 0; (i + 1) * ColorSize <= size; ++i)
            *ThemeColors[i] = qFromLittleEndian<TColor>(bytes + i * ColorSize);
    }
    reg.CloseKey();
}

void SaveSettings() {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // When the key cannot be created, the first write reports it as that value's failure.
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
    reg.CloseKey();
}
