/*
 * Keeps the one set of dialog words in a function-local static and swaps Qt's own translator when
 * new words name another catalogue.
 */
#include "DialogTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

TDialogTexts& Texts() {
    static TDialogTexts texts;
    return texts;
}

// Qt's translations now installed, owned by the application object.
QPointer<QTranslator>& Installed() {
    static QPointer<QTranslator> installed;
    return installed;
}

void InstallQtTranslations(const QString& catalogue) {
    if (QTranslator* old = Installed()) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    if (catalogue.isEmpty())
        return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(catalogue, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        Installed() = translator;
    } else {
        delete translator;
    }
}

} // namespace

const TDialogTexts& DialogTexts() {
    return Texts();
}

void SetDialogTexts(const TDialogTexts& texts) {
    // Texts() still holds the previous words here, so the comparison must precede the assignment.
    // A catalogue that failed to load leaves Installed() null and is tried again on the next call.
    if (texts.QtTranslations != Texts().QtTranslations || !Installed())
        InstallQtTranslations(texts.QtTranslations);
    Texts() = texts;
}
