#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <gtest/gtest.h>

#include "support/missing_part.h"
#include "ui_test_support.h"

namespace tarvenix::ui {
namespace {

// The scroll bar's own menu, which the panel shows once it scrolls.
TEST(QtTranslations, QtsOwnTextsAreSpanishWhereTheTranslationsAreInstalled) {
    testing::ensureQtApplication();
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                           QStringLiteral("/qtbase_es.qm")))
        TARVENIX_SKIP_MISSING_PART(
            "Qt's Spanish translations are not installed "
            "(qt6-translations-l10n)");
    ASSERT_EQ(QCoreApplication::translate("QScrollBar", "Scroll left"),
              QStringLiteral("Scroll left"));
    QTranslator* translator = installQtTranslations(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr);
    EXPECT_NE(QCoreApplication::translate("QScrollBar", "Scroll left"),
              QStringLiteral("Scroll left"));
    EXPECT_FALSE(QCoreApplication::translate("QScrollBar", "Scroll left").isEmpty());
    // The other tests read Qt's texts as they come.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

}  // namespace
}  // namespace tarvenix::ui
