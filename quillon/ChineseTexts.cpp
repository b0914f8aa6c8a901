/*
 * Builds a fresh set of dialog words by value on each call; the letter after & in Yes and No is
 * the keyboard mnemonic, and QtTranslations names a Qt catalogue, not a visible word.
 */
#include "ChineseTexts.h"

TDialogTexts ChineseDialogTexts() {
    TDialogTexts texts;
    texts.Warning = QStringLiteral("警告");
    texts.Error = QStringLiteral("错误");
    texts.Information = QStringLiteral("信息");
    texts.Confirmation = QStringLiteral("确认");
    texts.Yes = QStringLiteral("是(&Y)");
    texts.No = QStringLiteral("否(&N)");
    texts.OK = QStringLiteral("确定");
    texts.Cancel = QStringLiteral("取消");
    texts.ColorTitle = QStringLiteral("颜色");
    texts.FontTitle = QStringLiteral("字体");
    texts.QtTranslations = QStringLiteral("qtbase_zh_CN");
    return texts;
}
