/*
 * Computes the about box's animation frame by frame without keeping state: the caller holds the
 * step and the scroll offset, and passes each back to get the next. Text heights come from a
 * callback, so the layout needs no font of its own.
 */
#include "Credits.h"

namespace credits {

int TileOffset(int step) {
    // Steps 0, 80 and 81 give 1, 81 and 1.
    return step % TileSize + 1;
}

int NextScrollerStep(int step) {
    return step >= TileSize ? 1 : step + 1;
}

double NextScrollOffset(double offset) {
    const double next = offset + ScrollStep;
    // 350.0 itself is still shown; 350.5 becomes 0.
    return next > WrapOffset ? 0.0 : next;
}

int TitleX(int textWidth) {
    // A 200 wide name gives 105 / 2 - 5 = 47.
    return (WindowWidth - textWidth) / 2 - 5;
}

std::vector<CreditPlacement> PlaceCredits(const QStringList& lines,
                                          const std::function<int(const QString&)>& textHeight,
                                          int boxHeight, double offset) {
    std::vector<CreditPlacement> placed;
    int y = boxHeight - static_cast<int>(offset);
    const int gap = textHeight(QStringLiteral("H")) / 2;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) {
            y += gap;
            continue;
        }
        const int h = textHeight(lines[i]);
        if (y + h > 0)
            placed.push_back({i, y});
        y += h;
    }
    return placed;
}

QStringList CreditLines(const QString& makerAddress) {
    return {
        QStringLiteral("Brenvik Works"),
        QString(),
        QStringLiteral("When the BEST solution"),
        QStringLiteral("is Freeware"),
        QString(),
        makerAddress,
        QString(),
        QStringLiteral("Thanks to:"),
        QStringLiteral("Edda Marrowfield"),
        QStringLiteral("Tobin Quayle"),
        QStringLiteral("All the guy of:"),
        QStringLiteral("Freeware Makers List"),
        QStringLiteral("Small Tools Forum"),
        QStringLiteral("Plain Text Circle"),
        QStringLiteral("Pixel Tinkerers"),
        QStringLiteral("Quiet Coders Board"),
        QStringLiteral("Utility Writers Guild"),
        QStringLiteral("#brenvik on Loomnet"),
        QStringLiteral("and all the people"),
        QStringLiteral("that helped me"),
        QStringLiteral("with their reports"),
        QStringLiteral("and suggestions."),
        QString(),
    };
}

} // namespace credits
