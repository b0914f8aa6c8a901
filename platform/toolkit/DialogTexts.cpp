#include "DialogTexts.h"

namespace {

TDialogTexts& Texts() {
    static TDialogTexts texts;
    return texts;
}

} // namespace

const TDialogTexts& DialogTexts() {
    return Texts();
}

void SetDialogTexts(const TDialogTexts& texts) {
    Texts() = texts;
}
